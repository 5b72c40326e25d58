#pragma once

#include <QObject>
#include <QString>
#include <QTextCursor>
#include <QTimer>
#include <optional>

#include "malloc_thresholds.h"
#include "shared_bytes.h"

class QPlainTextEdit;

namespace quorvel::ui {

/// Puts a large text into a pane a slice at a time from the event loop, so that the window
/// keeps answering while a million lines go in, and as one step to undo: the text replaces the
/// pane's selection, or goes in at its cursor, as a paste does. The text goes in after the
/// selection, which is taken out last, so that Cancel has only to take out again what went in
/// (also a slice at a time) to leave the pane as it was.
class PaneLoader : public QObject {
  Q_OBJECT

 public:
  explicit PaneLoader(QPlainTextEdit* pane);

  /// Starts putting text into the pane; false (and nothing happens) while a load runs.
  bool Start(QString text);
  /// The same for a text given as valid UTF-8, decoded a piece at a time as it goes in, so that
  /// the load holds no UTF-16 copy of it beside the document.
  bool Start(SharedBytes utf8);
  /// Adds a command's output, buffer bytes as ToWidgetText reads them, at the end of the pane's
  /// text: the same slices, but no step to undo, as the command's own text is none the user
  /// could undo. Not to be cancelled.
  bool Append(SharedBytes bytes);
  /// Takes out what went in, then sends cancelled. Once the text is in, it is too late.
  void Cancel();
  /// Leaves the pane as it is and forgets the load (the window is closing).
  void Abandon();
  bool IsLoading() const { return timer_.isActive(); }

 signals:
  /// Characters (or bytes of a UTF-8 text) put in, or while cancelling still to take out, of
  /// total.
  void progressed(qint64 done, qint64 total);
  /// The text is in; whole: it is all the pane holds.
  void finished(bool whole);
  void cancelled();

 private:
  enum class Phase { kInsert, kRemoveSelection, kCancel };
  void Slice();
  /// Opens the edit step: the first piece starts it, every later one joins it.
  void BeginPiece(QTextCursor& cursor);
  bool StartLoad(const QTextCursor& cursor);
  /// The next piece of the text from taken_ on, and moves taken_ past it.
  QString TakePiece();
  void DropText();

  QPlainTextEdit* pane_;
  QTimer timer_;
  Phase phase_ = Phase::kInsert;
  QString text_;
  SharedBytes utf8_;         ///< the text as UTF-8 instead of text_, when given so
  qsizetype total_ = 0;      ///< size of the text, in characters of text_ or bytes of utf8_
  qsizetype taken_ = 0;      ///< of that size in the pane
  int cancel_total_ = 0;     ///< characters to take out when Cancel came
  int start_ = 0;            ///< where the text goes in (the selection's end)
  int end_ = 0;              ///< where in the document the text put in so far ends
  int selection_start_ = 0;  ///< the replaced selection is [selection_start_, start_)
  bool step_open_ = false;   ///< the undo step has been started
  bool was_empty_ = false;   ///< the document had no step to undo before the load
  bool appending_ = false;   ///< a command's output goes in (Append), not a paste
  std::optional<MappedLargeAllocations> mapped_;  ///< while the document grows
};

}  // namespace quorvel::ui
