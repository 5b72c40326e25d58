#include "plain_text_pane.h"

#include <QMimeData>
#include <QTextCursor>
#include <QUrl>
#include <optional>

#include "text_bytes.h"

namespace quorvel::ui {

namespace {

/// The first local file of a drop, if it brings one.
QString DroppedFile(const QMimeData* source) {
  if (!source->hasUrls()) return {};
  for (const QUrl& url : source->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

}  // namespace

bool PlainTextPane::canInsertFromMimeData(const QMimeData* source) const {
  return !DroppedFile(source).isEmpty() || QPlainTextEdit::canInsertFromMimeData(source);
}

void PlainTextPane::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly()) return;
  if (const QString file = DroppedFile(source); !file.isEmpty()) {
    emit FileDropped(file);
    return;
  }
  const QString utf8_text = QStringLiteral("text/plain;charset=utf-8");
  if (source->hasFormat(utf8_text)) {
    const QByteArray utf8 = source->data(utf8_text);
    if (utf8.size() >= kLargePaste) {
      emit LargeUtf8Paste(utf8);
      return;
    }
  }
  const QString text = source->hasText() ? source->text() : QString();
  if (text.size() >= kLargePaste) {
    emit LargePaste(text);
    return;
  }
  QTextCursor cursor = textCursor();
  const bool replaces_all =
      document()->isEmpty() ||
      (cursor.selectionStart() == 0 && cursor.selectionEnd() == document()->characterCount() - 1);
  if (!replaces_all || text.isEmpty()) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  // The text goes in as typed text, one step to undo, and not by way of a document fragment of
  // its own: that would hold a second copy of a pasted log while it is copied over.
  cursor.beginEditBlock();
  cursor.insertText(text);
  cursor.endEditBlock();
  setTextCursor(cursor);
  ensureCursorVisible();
  std::optional<std::string> bytes = PastedBufferBytes(text);
  if (bytes) emit WholeTextPasted(std::make_shared<std::string>(std::move(*bytes)));
}

}  // namespace quorvel::ui
