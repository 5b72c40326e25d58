#pragma once

#include <QPlainTextEdit>
#include <memory>
#include <string>

namespace quorvel::ui {

/// The window's text panes. A paste that replaces a pane's whole text also hands the text on as
/// buffer bytes, so that a command can take a pasted log without reading it back out of the
/// document block by block (a second or more for a million rules).
class PlainTextPane : public QPlainTextEdit {
  Q_OBJECT

 public:
  using QPlainTextEdit::QPlainTextEdit;

 signals:
  /// After a paste that replaced the whole text: the text the pane now holds, as buffer bytes.
  /// Not sent when the pasted text holds characters whose place in the document is not plain
  /// text (object and frame marks, control characters); the document is then read back.
  void WholeTextPasted(const std::shared_ptr<std::string>& bytes);

 protected:
  void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace quorvel::ui
