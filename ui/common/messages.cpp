/*
 * Both entry points build the same one-button box and differ in icon and text.
 */
#include "messages.h"

#include <QMessageBox>

#include "errors.h"

namespace quorvel::ui {

namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, QString::fromUtf8(kAppTitle), text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);  // file names and log text are never markup
  // Blocks the caller in a nested event loop, so timers and queued calls still run before it
  // returns.
  box.exec();
}

}  // namespace

void ShowErrorReport(QWidget* parent, const std::string& message) {
  ShowBox(parent, QMessageBox::Critical, QString::fromStdString(ErrorReportText(message)));
}

void ShowMessage(QWidget* parent, const QString& text) {
  ShowBox(parent, QMessageBox::NoIcon, text);
}

}  // namespace quorvel::ui
