#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <memory>
#include <string>

namespace quorvel::ui {

/// The window's text panes. A paste that replaces a pane's whole text also hands the text on as
/// buffer bytes, so that a command can take a pasted log without reading it back out of the
/// document block by block (a second or more for a million rules). A large paste and a dropped
/// file are left to the window, which puts them in without holding up its event loop.
class PlainTextPane : public QPlainTextEdit {
  Q_OBJECT

 public:
  using QPlainTextEdit::QPlainTextEdit;

  /// A paste of at least this many characters is a large one.
  static constexpr qsizetype kLargePaste = qsizetype{1} << 18;

 signals:
  /// After a paste that replaced the whole text: the text the pane now holds, as buffer bytes.
  /// Not sent when the pasted text holds characters whose place in the document is not plain
  /// text (object and frame marks, control characters); the document is then read back.
  void WholeTextPasted(const std::shared_ptr<std::string>& bytes);
  /// A paste of kLargePaste characters or more, not yet in the pane.
  void LargePaste(const QString& text);
  /// The same for a paste whose source offers its text as UTF-8 (as text editors, browsers and
  /// terminals do), of kLargePaste bytes or more: the bytes as they came, so that no UTF-16 copy
  /// of a whole log is made to put it in.
  void LargeUtf8Paste(const QByteArray& utf8);
  /// Local files dropped on the pane, not yet read.
  void FileDropped(const QString& path);

 protected:
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace quorvel::ui
