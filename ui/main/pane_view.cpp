#include "pane_view.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "pane_loader.h"
#include "plain_text_pane.h"
#include "text_bytes.h"

namespace quorvel::ui {

PaneView::PaneView(QPlainTextEdit* widget, LineBuffer& buffer)
    : QObject(widget),
      widget_(widget),
      buffer_(buffer),
      generation_(buffer.Generation()),
      shown_size_(buffer.GetText().size()) {
  widget_->setPlainText(ToWidgetText(buffer_.GetText()));
  connect(widget_->document(), &QTextDocument::contentsChanged, this, [this] {
    if (updating_) return;
    edited_ = true;
    ForgetPull();
  });
  if (auto* pane = qobject_cast<PlainTextPane*>(widget_))
    connect(pane, &PlainTextPane::WholeTextPasted, this, &PaneView::TakePaste);
  widget_->installEventFilter(this);
}

bool PaneView::PullEdits(const QDeadlineTimer& deadline) {
  if (!edited_ || pulled_all_) return true;
  QTextDocument* document = widget_->document();
  const int blocks = document->blockCount();
  if (next_block_ == 0) {
    pulled_.clear();
    pulled_.reserve(static_cast<std::size_t>(document->characterCount()) * 11 / 10);
  }
  // A run of blocks at a time, with a look at the clock between runs, so that reading a pasted
  // log of a million rules leaves the window time to answer. The cursor's selection keeps the
  // non-breaking spaces that toPlainText would turn into blanks; it separates blocks with
  // paragraph separators, and lines within a block with line separators.
  constexpr int kBlocksPerRun = 2048;
  QTextCursor cursor(document);
  while (next_block_ < blocks) {
    const int last_number = std::min(next_block_ + kBlocksPerRun, blocks) - 1;
    const QTextBlock last = document->findBlockByNumber(last_number);
    cursor.setPosition(document->findBlockByNumber(next_block_).position());
    cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    if (next_block_ > 0) pulled_ += '\n';
    AppendPieceBytes(cursor.selectedText(), pulled_);
    next_block_ = last_number + 1;
    if (next_block_ < blocks && deadline.hasExpired()) return false;
  }
  pulled_all_ = true;
  return true;
}

// Sent after the paste's own change of the document: the pasted text is all the pane holds.
// The text is indexed here, while the user looks at the paste, rather than in the command.
void PaneView::TakePaste(const std::shared_ptr<std::string>& bytes) {
  LineBuffer text;
  text.AdoptText(std::move(*bytes));
  TakeWholeText(text);  // copies share the text
}

void PaneView::TakeWholeText(LineBuffer text) {
  pasted_ = text;
  pasted_all_ = true;
  pulled_all_ = true;
}

// What a pull read is out of date once the text changes.
void PaneView::ForgetPull() {
  next_block_ = 0;
  pulled_all_ = false;
  pulled_ = std::string();
  pasted_all_ = false;
  pasted_ = LineBuffer();
}

void PaneView::AdoptEdits() {
  if (!pulled_all_) return;
  if (pasted_all_)
    buffer_ = pasted_;  // shares the text; MarkShown lets go of the pane's share
  else
    buffer_.AdoptText(std::move(pulled_));
  MarkShown();
}

void PaneView::Thaw() {
  frozen_ = false;
  Show();
}

bool PaneView::IsHidden() const {
  return !widget_->isVisibleTo(widget_->window());
}

void PaneView::Show() {
  if (frozen_ || filling_ || IsHidden()) return;
  const std::string& text = buffer_.GetText();
  const bool grown_only = buffer_.Generation() == generation_ && text.size() >= shown_size_;
  if (!grown_only) {
    ShowText(text);
  } else if (text.size() > shown_size_) {
    AppendTail(std::string_view(text).substr(shown_size_));
  }
}

void PaneView::ShowText(std::string_view text) {
  if (text.size() >= kSlicedText) {
    updating_ = true;  // until the fill ends
    widget_->setPlainText(QString());
    fill_replaces_ = true;
    StartFill(0);
    return;
  }
  const QScopedValueRollback updating(updating_, true);
  widget_->setPlainText(ToWidgetText(text));
  MarkShown();
  FollowEnd();
}

void PaneView::AppendTail(std::string_view tail) {
  if (tail.size() >= kSlicedText) {
    fill_replaces_ = false;
    StartFill(shown_size_);
    return;
  }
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

// A million lines take the document seconds to take in whole: they go in as a paste's do, and
// the widget's changes meanwhile are no edits. The loader's text shares the buffer's.
void PaneView::StartFill(std::size_t offset) {
  if (!filler_) {
    filler_ = new PaneLoader(widget_);
    connect(filler_, &PaneLoader::progressed, this, &PaneView::FillProgressed);
    connect(filler_, &PaneLoader::finished, this, &PaneView::EndFill);
  }
  filling_ = true;
  updating_ = true;
  auto text = std::make_shared<const LineBuffer>(buffer_);
  const std::string_view bytes = std::string_view(text->GetText()).substr(offset);
  filler_->Append(SharedBytes{std::move(text), bytes});
}

void PaneView::EndFill() {
  filling_ = false;
  updating_ = false;
  // As after setPlainText, a whole new text is no change to save.
  if (fill_replaces_) widget_->document()->setModified(false);
  MarkShown();
  emit Filled();
}

void PaneView::AbandonFill() {
  if (!filling_) return;
  filler_->Abandon();
  filling_ = false;
  updating_ = false;
  generation_ = buffer_.Generation() - 1;  // the widget shows part of the text only
}

void PaneView::MarkShown() {
  generation_ = buffer_.Generation();
  shown_size_ = buffer_.GetText().size();
  edited_ = false;
  ForgetPull();
}

// Output scrolls into view as commands add it.
void PaneView::FollowEnd() {
  widget_->moveCursor(QTextCursor::End);
  widget_->ensureCursorVisible();
}

bool PaneView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget_ && event->type() == QEvent::Show) Show();
  return QObject::eventFilter(watched, event);
}

}  // namespace quorvel::ui
