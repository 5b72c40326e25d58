#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "line_buffer.h"

class QPlainTextEdit;

namespace quorvel::ui {

class PaneLoader;

/// Keeps one text pane in step with the LineBuffer it presents. The buffer is the truth while a
/// command runs; the widget is where the user edits between commands.
///
/// A buffer only grows at its end while its Generation() stays the same, so a widget that showed
/// the text of one generation needs only the new tail. A hidden pane is left alone until it is
/// shown. A large text goes into the widget a slice at a time (PaneLoader), so that the window
/// keeps answering meanwhile.
class PaneView : public QObject {
  Q_OBJECT

 public:
  /// A text (or tail) of this many bytes or more goes in a slice at a time.
  static constexpr std::size_t kSlicedText = std::size_t{1} << 18;

  /// A PlainTextPane widget hands its pasted texts on, which spares reading them back.
  PaneView(QPlainTextEdit* widget, LineBuffer& buffer);

  /// Whether the widget's text changed since the last sync (the user typed or pasted, or code
  /// set the widget's text).
  bool HasEdits() const { return edited_; }
  /// Reads the widget's text when it has edits, for AdoptEdits. Works until deadline, then
  /// returns false to be called again (the widget must not change meanwhile); true when done.
  bool PullEdits(const QDeadlineTimer& deadline);
  /// Makes the text PullEdits read the buffer's text. Touches only the buffer and this view's
  /// own record, so a command may call it on its own thread while the pane is frozen.
  void AdoptEdits();

  /// While frozen, the pane leaves the buffer alone (a command works on it) and the widget
  /// keeps the text it shows.
  void Freeze() { frozen_ = true; }
  /// Takes text as what the widget now holds, in place of reading it back: the widget's whole
  /// text has just been replaced by a paste or a load whose bytes these are.
  void TakeWholeText(LineBuffer text);

  /// Ends a freeze and brings the widget up to the buffer's text; a large text is still going
  /// in when this returns (IsFilling), and Filled follows. The buffer must not change meanwhile.
  void Thaw();
  /// Brings the widget up to the buffer's text, when the pane is neither hidden, frozen nor
  /// filling.
  void Show();
  /// True while a large text goes into the widget a slice at a time.
  bool IsFilling() const { return filling_; }
  /// Stops a fill and leaves the widget as it is (the window is closing); the next Show puts
  /// the whole text in.
  void AbandonFill();

  QPlainTextEdit* widget() const { return widget_; }
  const LineBuffer& buffer() const { return buffer_; }

 signals:
  /// Bytes of the buffer's text put into the widget so far, of total.
  void FillProgressed(qint64 done, qint64 total);
  /// The text a fill put in is all in.
  void Filled();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TakePaste(const std::shared_ptr<std::string>& bytes);
  void ForgetPull();
  bool IsHidden() const;
  void ShowText(std::string_view text);
  void AppendTail(std::string_view tail);
  /// Puts the buffer's text from offset on at the widget's end a slice at a time.
  void StartFill(std::size_t offset);
  void EndFill();
  void MarkShown();
  void FollowEnd();

  QPlainTextEdit* widget_;
  LineBuffer& buffer_;
  std::uint64_t generation_;  ///< generation of the buffer text the widget shows
  std::size_t shown_size_;    ///< bytes of that text the widget shows
  bool edited_ = false;       ///< the widget's text changed since the last sync
  bool updating_ = false;     ///< the widget's text is being changed from the buffer
  int next_block_ = 0;        ///< the block number an unfinished PullEdits goes on at
  std::string pulled_;        ///< what an unfinished PullEdits has read so far
  bool pulled_all_ = false;   ///< the whole text is read, ready for AdoptEdits
  LineBuffer pasted_;         ///< the text of a paste that replaced the whole text
  bool pasted_all_ = false;   ///< the whole text is pasted_, not pulled_
  bool frozen_ = false;
  bool filling_ = false;
  bool fill_replaces_ = false;    ///< the fill is the widget's whole text
  PaneLoader* filler_ = nullptr;  ///< made at the first fill; owned by the widget
};

}  // namespace quorvel::ui
