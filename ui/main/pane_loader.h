#pragma once

#include <QObject>
#include <QString>
#include <QTextCursor>
#include <QTimer>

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
  /// Takes out what went in, then sends cancelled. Once the text is in, it is too late.
  void Cancel();
  /// Leaves the pane as it is and forgets the load (the window is closing).
  void Abandon();
  bool IsLoading() const { return timer_.isActive(); }

 signals:
  /// Characters put in (or, while cancelling, still to take out) of total.
  void progressed(qint64 done, qint64 total);
  /// The text is in; whole: it is all the pane holds.
  void finished(bool whole);
  void cancelled();

 private:
  enum class Phase { kInsert, kRemoveSelection, kCancel };
  void Slice();
  /// Opens the edit step: the first piece starts it, every later one joins it.
  void BeginPiece(QTextCursor& cursor);

  QPlainTextEdit* pane_;
  QTimer timer_;
  Phase phase_ = Phase::kInsert;
  QString text_;
  qsizetype taken_ = 0;      ///< characters of text_ in the pane
  int start_ = 0;            ///< where the text goes in (the selection's end)
  int end_ = 0;              ///< where in the document the text put in so far ends
  int selection_start_ = 0;  ///< the replaced selection is [selection_start_, start_)
  bool step_open_ = false;   ///< the undo step has been started
  bool was_empty_ = false;   ///< the document had no step to undo before the load
};

}  // namespace quorvel::ui
