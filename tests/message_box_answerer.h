#pragma once

// Window tests answer the modal message boxes the window opens, as a user would.

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <vector>

namespace quorvel::test_support {

/// Answers every modal message box that opens while it exists, recording what it showed.
class BoxAnswerer : public QObject {
 public:
  struct Box {
    QString title;
    QString text;
    QMessageBox::Icon icon;
  };

  BoxAnswerer() {
    connect(&poll_, &QTimer::timeout, this, &BoxAnswerer::Answer);
    poll_.start(5);
  }
  std::vector<Box> boxes;

 private:
  void Answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    boxes.push_back({box->windowTitle(), box->text(), box->icon()});
    box->button(QMessageBox::Ok)->click();
  }
  QTimer poll_;
};

}  // namespace quorvel::test_support
