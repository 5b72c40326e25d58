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
/// selection, which is taken out last, so that until then the pane's earlier text stands around
/// what went in. Cancel puts that earlier text back as the pane's whole text, at once, rather
/// than taking out what went in: taking out a million lines one by one takes seconds, and the
/// document would keep every character and its undo record.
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
  /// Puts the pane's earlier text back (a large one a slice at a time), with the cursor and the
  /// scroll position it had, then sends cancelled. The pane's undo history starts afresh from
  /// there, and what the document held of the load is freed. Once the text is in, it is too
  /// late.
  void Cancel();
  /// Leaves the pane as it is and forgets the load (the window is closing).
  void Abandon();
  bool IsLoading() const { return timer_.isActive(); }

 signals:
  /// Characters (or bytes of a UTF-8 text) put in, or while cancelling, of the earlier text put
  /// back, of total.
  void progressed(qint64 done, qint64 total);
  /// The text is in; whole: it is all the pane holds.
  void finished(bool whole);
  void cancelled();

 private:
  enum class Phase { kInsert, kRemoveSelection, kRestore };
  void Slice();
  /// Opens the edit step: the first piece starts it, every later one joins it.
  void BeginPiece(QTextCursor& cursor);
  bool StartLoad(const QTextCursor& cursor);
  /// The next piece of the text from taken_ on, and moves taken_ past it.
  QString TakePiece();
  void DropText();
  /// The document's text from position from to position to, block breaks as U+2029.
  QString TextBetween(int from, int to) const;
  /// The end of the restore: cursor, scroll position and undo as they were before the load.
  void EndRestore();

  QPlainTextEdit* pane_;
  QTimer timer_;
  Phase phase_ = Phase::kInsert;
  QString text_;
  SharedBytes utf8_;         ///< the text as UTF-8 instead of text_, when given so
  qsizetype total_ = 0;      ///< size of the text, in characters of text_ or bytes of utf8_
  qsizetype taken_ = 0;      ///< of that size in the pane
  int start_ = 0;            ///< where the text goes in (the selection's end)
  int end_ = 0;              ///< where in the document the text put in so far ends
  int selection_start_ = 0;  ///< the replaced selection is [selection_start_, start_)
  bool step_open_ = false;   ///< the undo step has been started
  /// The pane's cursor and scroll position before the load, which a cancel puts back.
  int anchor_ = 0;
  int position_ = 0;
  int scroll_x_ = 0;
  int scroll_y_ = 0;
  bool undo_enabled_ = true;  ///< the document recorded undo steps before the restore
  bool appending_ = false;    ///< a command's output goes in (Append), not a paste
  std::optional<MappedLargeAllocations> mapped_;  ///< while the document grows
};

}  // namespace quorvel::ui
