#include "pane_loader.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>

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
  const QTextCursor cursor = pane_->textCursor();
  selection_start_ = cursor.selectionStart();
  start_ = cursor.selectionEnd();
  end_ = start_;
  text_ = std::move(text);
  taken_ = 0;
  step_open_ = false;
  was_empty_ = pane_->document()->availableUndoSteps() == 0;
  phase_ = Phase::kInsert;
  timer_.start();
  return true;
}

void PaneLoader::Cancel() {
  if (!IsLoading() || phase_ != Phase::kInsert) return;
  phase_ = Phase::kCancel;
}

void PaneLoader::Abandon() {
  timer_.stop();
  text_ = QString();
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
      BeginPiece(cursor);
      cursor.setPosition(end_);
      while (taken_ < text_.size() && clock.elapsed() < kSliceMs) {
        qsizetype n = std::min(kPieceCharacters, text_.size() - taken_);
        // A piece never ends inside a CR LF pair or a surrogate pair: either would change
        // what the text becomes in the document.
        const QChar last = text_.at(taken_ + n - 1);
        if (taken_ + n < text_.size() && (last == QLatin1Char('\r') || last.isHighSurrogate())) {
          ++n;
        }
        cursor.insertText(text_.mid(taken_, n));
        taken_ += n;
      }
      end_ = cursor.position();
      cursor.endEditBlock();
      emit progressed(taken_, text_.size());
      if (taken_ < text_.size()) return;
      text_ = QString();
      phase_ = Phase::kRemoveSelection;
      return;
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
    case Phase::kCancel: {
      while (end_ > start_ && clock.elapsed() < kSliceMs) {
        const int from = std::max(start_, end_ - static_cast<int>(kPieceCharacters));
        BeginPiece(cursor);
        cursor.setPosition(from);
        cursor.setPosition(end_, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
        end_ = from;
      }
      emit progressed(end_ - start_, text_.size());
      if (end_ > start_) return;
      timer_.stop();
      text_ = QString();
      // The pane is as it was; the step it leaves changes nothing, and is dropped when it is
      // the only one.
      if (was_empty_) document->clearUndoRedoStacks();
      emit cancelled();
      return;
    }
  }
}

}  // namespace quorvel::ui
