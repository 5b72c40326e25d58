#include "pane_loader.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>

#include "memory_policy.h"
#include "text_bytes.h"

namespace quorvel::ui {

namespace {
/// Time one slice may take before the window processes its events again.
constexpr qint64 kSliceMs = 12;
/// Characters put in or taken out at a time, between two looks at the clock.
constexpr qsizetype kPieceCharacters = qsizetype{1} << 14;
}  // namespace

PaneLoader::PaneLoader(QPlainTextEdit* pane) : QObject(pane), pane_(pane) {
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, &PaneLoader::Slice);
}

bool PaneLoader::Start(QString text) {
  if (IsLoading()) return false;
  text_ = std::move(text);
  total_ = text_.size();
  appending_ = false;
  return StartLoad(pane_->textCursor());
}

bool PaneLoader::Start(SharedBytes utf8) {
  if (IsLoading()) return false;
  utf8_ = std::move(utf8);
  total_ = static_cast<qsizetype>(utf8_.bytes.size());
  appending_ = false;
  return StartLoad(pane_->textCursor());
}

bool PaneLoader::Append(SharedBytes bytes) {
  if (IsLoading()) return false;
  utf8_ = std::move(bytes);
  total_ = static_cast<qsizetype>(utf8_.bytes.size());
  appending_ = true;
  QTextCursor end(pane_->document());
  end.movePosition(QTextCursor::End);
  return StartLoad(end);
}

bool PaneLoader::StartLoad(const QTextCursor& cursor) {
  selection_start_ = cursor.selectionStart();
  start_ = cursor.selectionEnd();
  end_ = start_;
  anchor_ = cursor.anchor();
  position_ = cursor.position();
  scroll_x_ = pane_->horizontalScrollBar()->value();
  scroll_y_ = pane_->verticalScrollBar()->value();
  taken_ = 0;
  step_open_ = false;
  phase_ = Phase::kInsert;
  mapped_.emplace();
  timer_.start();
  return true;
}

void PaneLoader::Cancel() {
  if (!IsLoading() || phase_ != Phase::kInsert || appending_) return;
  QTextDocument* document = pane_->document();
  // What went in stands between the two parts of the earlier text.
  QString earlier = TextBetween(0, start_) + TextBetween(end_, document->characterCount() - 1);
  utf8_ = {};
  // Emptying the document lets go of all it holds of the load: its characters, blocks and undo
  // records. The earlier text goes back in without undo records, as the load's slices did.
  undo_enabled_ = document->isUndoRedoEnabled();
  pane_->setPlainText(QString());
  document->setUndoRedoEnabled(false);
  text_ = std::move(earlier);
  total_ = text_.size();
  taken_ = 0;
  phase_ = Phase::kRestore;
}

QString PaneLoader::TextBetween(int from, int to) const {
  if (from >= to) return {};
  QTextCursor cursor(pane_->document());
  cursor.setPosition(from);
  cursor.setPosition(to, QTextCursor::KeepAnchor);
  return cursor.selectedText();
}

void PaneLoader::EndRestore() {
  timer_.stop();
  DropText();
  QTextDocument* document = pane_->document();
  document->setUndoRedoEnabled(undo_enabled_);
  QTextCursor cursor(document);
  cursor.setPosition(anchor_);
  cursor.setPosition(position_, QTextCursor::KeepAnchor);
  pane_->setTextCursor(cursor);
  pane_->horizontalScrollBar()->setValue(scroll_x_);
  pane_->verticalScrollBar()->setValue(scroll_y_);
  // The load's large blocks were mapped on their own and are gone already; what it left in the
  // heap goes back too.
  ReturnFreedMemory();
  emit cancelled();
}

void PaneLoader::Abandon() {
  timer_.stop();
  DropText();
  if (phase_ == Phase::kRestore) pane_->document()->setUndoRedoEnabled(undo_enabled_);
}

void PaneLoader::DropText() {
  text_ = QString();
  utf8_ = {};
  mapped_.reset();
}

QString PaneLoader::TakePiece() {
  qsizetype n = std::min(kPieceCharacters, total_ - taken_);
  // A piece never ends inside a CR LF pair, a surrogate pair or a UTF-8 sequence: the first
  // would change what the text becomes in the document, the others what it decodes to.
  if (utf8_.owner) {
    const std::string_view bytes = utf8_.bytes;
    const auto at = static_cast<std::size_t>(taken_);
    auto end = at + static_cast<std::size_t>(n);
    while (end < bytes.size() &&
           ((static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80 || bytes[end - 1] == '\r')) {
      ++end;
    }
    taken_ = static_cast<qsizetype>(end);
    if (appending_) return ToWidgetText(bytes.substr(at, end - at));
    return QString::fromUtf8(bytes.data() + at, static_cast<qsizetype>(end - at));
  }
  const QChar last = text_.at(taken_ + n - 1);
  if (taken_ + n < total_ && (last == QLatin1Char('\r') || last.isHighSurrogate())) ++n;
  QString piece = text_.mid(taken_, n);
  taken_ += n;
  return piece;
}

void PaneLoader::BeginPiece(QTextCursor& cursor) {
  if (step_open_) {
    cursor.joinPreviousEditBlock();
  } else {
    cursor.beginEditBlock();
    step_open_ = true;
  }
}

void PaneLoader::Slice() {
  QElapsedTimer clock;
  clock.start();
  QTextDocument* document = pane_->document();
  QTextCursor cursor(document);
  switch (phase_) {
    case Phase::kInsert: {
      // Turning undo off drops the steps the document had, as the output of a command that
      // went in whole did.
      const bool undo = document->isUndoRedoEnabled();
      if (appending_) {
        document->setUndoRedoEnabled(false);
      } else {
        BeginPiece(cursor);
      }
      cursor.setPosition(end_);
      while (taken_ < total_ && clock.elapsed() < kSliceMs) cursor.insertText(TakePiece());
      end_ = cursor.position();
      if (appending_) {
        document->setUndoRedoEnabled(undo);
      } else {
        cursor.endEditBlock();
      }
      emit progressed(taken_, total_);
      if (taken_ < total_) return;
      DropText();
      phase_ = Phase::kRemoveSelection;
      // An append has no selection to take out: its end, scrolled into view, comes with the
      // last slice's frame.
      if (!appending_) return;
      [[fallthrough]];
    }
    case Phase::kRemoveSelection: {
      while (start_ > selection_start_ && clock.elapsed() < kSliceMs) {
        const int from = std::max(selection_start_, start_ - static_cast<int>(kPieceCharacters));
        BeginPiece(cursor);
        cursor.setPosition(from);
        cursor.setPosition(start_, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
        end_ -= start_ - from;
        start_ = from;
      }
      if (start_ > selection_start_) return;
      timer_.stop();
      cursor.setPosition(end_);
      pane_->setTextCursor(cursor);
      pane_->ensureCursorVisible();
      emit finished(start_ == 0 && end_ == document->characterCount() - 1);
      return;
    }
    case Phase::kRestore: {
      cursor.movePosition(QTextCursor::End);
      while (taken_ < total_ && clock.elapsed() < kSliceMs) cursor.insertText(TakePiece());
      emit progressed(taken_, total_);
      if (taken_ < total_) return;
      EndRestore();
      return;
    }
  }
}

}  // namespace quorvel::ui
