#include "plain_text_pane.h"

#include <QMimeData>
#include <QTextCursor>
#include <optional>

#include "pane_view.h"

namespace quorvel::ui {

void PlainTextPane::insertFromMimeData(const QMimeData* source) {
  QTextCursor cursor = textCursor();
  const bool replaces_all =
      document()->isEmpty() ||
      (cursor.selectionStart() == 0 && cursor.selectionEnd() == document()->characterCount() - 1);
  const QString text = source->hasText() ? source->text() : QString();
  if (!replaces_all || isReadOnly() || text.isEmpty()) {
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
