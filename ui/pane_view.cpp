#include "pane_view.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quorvel::ui {

QString ToWidgetText(std::string_view bytes) {
  QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  text.remove(QLatin1Char('\r'));  // a buffer holds CR only before LF
  return text;
}

std::string ToBufferBytes(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

PaneView::PaneView(QPlainTextEdit* widget, LineBuffer& buffer)
    : QObject(widget),
      widget_(widget),
      buffer_(buffer),
      generation_(buffer.Generation()),
      shown_size_(buffer.GetText().size()) {
  widget_->setPlainText(ToWidgetText(buffer_.GetText()));
  connect(widget_->document(), &QTextDocument::contentsChanged, this, [this] {
    if (!updating_) edited_ = true;
  });
  widget_->installEventFilter(this);
}

void PaneView::PullEdits(const std::function<void()>& step) {
  if (!edited_) return;
  const QTextDocument* document = widget_->document();
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(document->characterCount()) * 11 / 10);
  // Block by block, with a responsiveness step now and then, so that a pasted log of a hundred
  // thousand rules does not stop the window. A block's raw text keeps the non-breaking spaces
  // that toPlainText would turn into blanks.
  constexpr int kBlocksPerStep = 2048;
  int blocks = 0;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    if (blocks++ > 0) bytes += '\n';
    QString text = block.text();
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    bytes += ToBufferBytes(text);
    if (blocks % kBlocksPerStep == 0) step();
  }
  buffer_.AdoptText(std::move(bytes));
  MarkShown();
}

bool PaneView::IsHidden() const {
  return !widget_->isVisibleTo(widget_->window());
}

std::size_t PaneView::PreviewStart() const {
  const std::size_t lines = buffer_.Count();
  if (lines <= kPreviewLines) return 0;
  const auto first = static_cast<std::int64_t>(lines - kPreviewLines);
  return static_cast<std::size_t>(buffer_.Line(first).data() - buffer_.GetText().data());
}

void PaneView::Show(Sync sync) {
  if (IsHidden()) return;
  const std::string& text = buffer_.GetText();
  const bool grown_only = buffer_.Generation() == generation_ && text.size() >= shown_size_;
  const std::string_view tail = std::string_view(text).substr(grown_only ? shown_size_ : 0);

  if (sync == Sync::kExact) {
    if (grown_only && !preview_) {
      if (!tail.empty()) AppendTail(tail);
    } else {
      ShowText(text, false);
    }
    return;
  }

  if (grown_only && tail.empty()) return;
  const std::size_t start = PreviewStart();
  if (grown_only && (preview_ ? start <= shown_size_ : start == 0)) {
    AppendTail(tail);  // in a preview the document drops lines from its top
  } else if (start == 0) {
    ShowText(text, false);
  } else {
    ShowText(std::string_view(text).substr(start), true);
  }
}

void PaneView::ShowText(std::string_view text, bool preview) {
  const QScopedValueRollback updating(updating_, true);
  QTextDocument* document = widget_->document();
  // A block limit keeps a preview short as lines are appended; 0 lifts it. A limit also
  // switches the undo history off.
  document->setMaximumBlockCount(preview ? static_cast<int>(kPreviewLines) + 1 : 0);
  widget_->setPlainText(ToWidgetText(text));
  if (!preview) document->setUndoRedoEnabled(true);
  preview_ = preview;
  MarkShown();
  FollowEnd();
}

void PaneView::AppendTail(std::string_view tail) {
  const QScopedValueRollback updating(updating_, true);
  QTextDocument* document = widget_->document();
  const bool undo = document->isUndoRedoEnabled();
  // Text that a command adds is no step the user could undo, and recording it would copy it
  // once more.
  document->setUndoRedoEnabled(false);
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(ToWidgetText(tail));
  document->setUndoRedoEnabled(undo);
  MarkShown();
  FollowEnd();
}

void PaneView::MarkShown() {
  generation_ = buffer_.Generation();
  shown_size_ = buffer_.GetText().size();
  edited_ = false;
}

// Output scrolls into view as commands add it.
void PaneView::FollowEnd() {
  widget_->moveCursor(QTextCursor::End);
  widget_->ensureCursorVisible();
}

bool PaneView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget_ && event->type() == QEvent::Show) Show(Sync::kExact);
  return QObject::eventFilter(watched, event);
}

}  // namespace quorvel::ui
