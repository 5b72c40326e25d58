#pragma once

// What a person waits for in a window: the time from an input event to the end of the first
// frame that shows its result. FrameApplication hands every paint and every frame of the
// program's windows to a FrameRecorder. The recorder notes, for each widget it watches, what
// the widget held when it was painted (a state: a document's revision, a label's text, a model's
// view), and at the end of each frame (the delivery of an UpdateRequest, which paints the dirty
// widgets into the backing store and flushes it to the screen) grabs the watched widgets' areas
// of that frame from the screen. Once the action has settled, the result frame is the first
// frame by whose end every watched widget has been painted holding its final state; the grabs
// check that this frame's pixels are the settled ones.
//
// A precise 1 ms timer meanwhile marks the passes of the event loop, as window_bench's probe
// does: the longest time between two of them is the window's longest pause.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace quorvel::bench {

/// A widget whose paints show an action's result, and the state of what it shows.
struct WatchedWidget {
  QWidget* widget;
  std::function<QString()> state;
  /// Whether the widget shows the result; the others' times are only reported.
  bool part_of_result = true;
};

/// What one action's frames showed.
struct FrameResult {
  /// Milliseconds from the input to the end of the first frame that painted every widget in its
  /// final state; nothing when no frame did.
  std::optional<double> shown_ms;
  /// Whether that frame's pixels of every widget are those of the settled window.
  bool pixels_match = false;
  /// Milliseconds to the end of the first frame whose pixels of every widget are the settled
  /// ones (it may come before shown_ms when the earlier pixels look the same).
  std::optional<double> pixels_ms;
  /// The longest time between two passes of the event loop from the input to the later of the
  /// result frame and the end of the work.
  double longest_gap_ms = 0;
  /// Milliseconds from the input to the end of the work (MarkWorkDone).
  std::optional<double> work_done_ms;
  /// Per watched widget: the end of the first frame that painted it in its final state.
  std::vector<std::optional<double>> widget_shown_ms;
  /// Frames recorded, and those that painted a watched widget.
  int frames = 0;
  int frames_painting = 0;
};

class FrameRecorder {
 public:
  FrameRecorder();

  /// Starts recording: the clock starts at the input that follows.
  void Start(std::vector<WatchedWidget> watched);
  /// Marks the end of the action's work (a command's end, a view shown).
  void MarkWorkDone();
  /// Ends recording and judges the frames against what the widgets show now.
  FrameResult Finish();
  bool recording() const { return recording_; }

  /// Called by FrameApplication around each delivery of a paint or an update request.
  void BeforePaint(QObject* receiver);
  void AfterPaint(QObject* receiver);
  void BeforeFrame();
  void AfterFrame(QObject* receiver);

 private:
  struct Frame {
    double end_ms = 0;
    /// Per watched widget: the state it was painted in during this frame, when it was.
    std::vector<std::optional<QString>> painted;
    /// Per watched widget: its area of the screen at the frame's end (empty when none painted).
    std::vector<QImage> pixels;
  };

  double NowMs() const;
  int IndexOf(QObject* receiver) const;
  QImage Grab(const QWidget* widget) const;
  void Tick();

  std::vector<WatchedWidget> watched_;
  bool recording_ = false;
  QElapsedTimer clock_;
  std::vector<Frame> frames_;
  /// Paints of watched widgets since the last frame ended: their states.
  std::vector<std::optional<QString>> pending_;
  std::vector<std::optional<QString>> painting_;  ///< the state at the start of a paint
  int frame_depth_ = 0;
  std::optional<double> work_done_ms_;
  QTimer tick_;
  std::vector<double> ticks_ms_;
};

/// The application: delivers events as QApplication does, and tells the recorder about paints
/// and frames.
class FrameApplication : public QApplication {
 public:
  FrameApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  void SetRecorder(FrameRecorder* recorder) { recorder_ = recorder; }
  /// While recording, lists on standard error each event whose delivery took longer than
  /// limit_ms, with its receiver: where the window's pauses come from. Negative: none.
  void SetSlowEventLimit(double limit_ms) { slow_event_ms_ = limit_ms; }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  bool Deliver(QObject* receiver, QEvent* event);

  FrameRecorder* recorder_ = nullptr;
  double slow_event_ms_ = -1;
  int depth_ = 0;
};

/// Median of values; 0 for none.
double Median(std::vector<double> values);

}  // namespace quorvel::bench
