#include "frame_recorder.h"

#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstdio>

namespace quorvel::bench {

FrameRecorder::FrameRecorder() {
  // A zero interval would keep the window's thread busy and take a core from the work.
  tick_.setTimerType(Qt::PreciseTimer);
  tick_.setInterval(1);
  QObject::connect(&tick_, &QTimer::timeout, [this] { Tick(); });
}

void FrameRecorder::Start(std::vector<WatchedWidget> watched) {
  watched_ = std::move(watched);
  frames_.clear();
  pending_.assign(watched_.size(), std::nullopt);
  painting_.assign(watched_.size(), std::nullopt);
  frame_depth_ = 0;
  work_done_ms_.reset();
  ticks_ms_.clear();
  recording_ = true;
  clock_.start();
  tick_.start();
}

void FrameRecorder::MarkWorkDone() {
  if (recording_ && !work_done_ms_) work_done_ms_ = NowMs();
}

double FrameRecorder::NowMs() const {
  return static_cast<double>(clock_.nsecsElapsed()) / 1e6;
}

int FrameRecorder::IndexOf(QObject* receiver) const {
  for (std::size_t i = 0; i < watched_.size(); ++i) {
    if (watched_[i].widget == receiver) return static_cast<int>(i);
  }
  return -1;
}

// The widget's area of its window as the screen shows it: offscreen, the backing store's image;
// under X, the server's. Unlike QWidget::grab, this paints nothing anew.
QImage FrameRecorder::Grab(const QWidget* widget) const {
  const QWidget* window = widget->window();
  const QPoint at = widget->mapTo(window, QPoint(0, 0));
  return window->screen()
      ->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
      .toImage();
}

void FrameRecorder::Tick() {
  ticks_ms_.push_back(NowMs());
}

void FrameRecorder::BeforePaint(QObject* receiver) {
  const int i = IndexOf(receiver);
  // A paint outside a frame (a QWidget::grab, say) puts nothing on the screen.
  if (i >= 0 && frame_depth_ > 0) {
    const auto index = static_cast<std::size_t>(i);
    painting_[index] = watched_[index].state();
  }
}

void FrameRecorder::AfterPaint(QObject* receiver) {
  const int i = IndexOf(receiver);
  if (i < 0) return;
  auto& state = painting_[static_cast<std::size_t>(i)];
  if (state) pending_[static_cast<std::size_t>(i)] = std::move(state);
  state.reset();
}

void FrameRecorder::BeforeFrame() {
  ++frame_depth_;
}

void FrameRecorder::AfterFrame(QObject*) {
  if (--frame_depth_ > 0) return;
  const bool painted =
      std::any_of(pending_.begin(), pending_.end(), [](const auto& state) { return state; });
  Frame frame;
  frame.end_ms = NowMs();
  if (painted) {
    frame.painted = pending_;
    for (const WatchedWidget& watched : watched_) frame.pixels.push_back(Grab(watched.widget));
    pending_.assign(watched_.size(), std::nullopt);
  }
  frames_.push_back(std::move(frame));
}

FrameResult FrameRecorder::Finish() {
  tick_.stop();
  recording_ = false;
  FrameResult result;
  result.work_done_ms = work_done_ms_;
  std::vector<QString> final_states;
  std::vector<QImage> final_pixels;
  for (const WatchedWidget& watched : watched_) {
    final_states.push_back(watched.state());
    final_pixels.push_back(Grab(watched.widget));
  }
  result.widget_shown_ms.assign(watched_.size(), std::nullopt);
  for (const Frame& frame : frames_) {
    ++result.frames;
    if (frame.painted.empty()) continue;
    ++result.frames_painting;
    bool all_painted = true;
    bool pixels_final = true;
    for (std::size_t i = 0; i < watched_.size(); ++i) {
      std::optional<double>& shown = result.widget_shown_ms[i];
      if (!shown && frame.painted[i] == final_states[i]) shown = frame.end_ms;
      if (!watched_[i].part_of_result) continue;
      all_painted = all_painted && shown.has_value();
      pixels_final = pixels_final && frame.pixels[i] == final_pixels[i];
    }
    if (all_painted && !result.shown_ms) {
      result.shown_ms = frame.end_ms;
      result.pixels_match = pixels_final;
    }
    if (pixels_final && !result.pixels_ms) result.pixels_ms = frame.end_ms;
  }
  // The longest pause from the input to the end of the work or the result frame, whichever is
  // later; both ends count as passes.
  const double end = std::max(result.shown_ms.value_or(0), work_done_ms_.value_or(0));
  double last = 0;
  for (const double tick : ticks_ms_) {
    if (tick > end) break;
    result.longest_gap_ms = std::max(result.longest_gap_ms, tick - last);
    last = tick;
  }
  result.longest_gap_ms = std::max(result.longest_gap_ms, end - last);
  return result;
}

bool FrameApplication::notify(QObject* receiver, QEvent* event) {
  if (recorder_ == nullptr || !recorder_->recording()) return QApplication::notify(receiver, event);
  if (slow_event_ms_ < 0 || depth_ > 0) return Deliver(receiver, event);
  // The event, and the receiver of a deferred delete, are gone after the delivery.
  const QEvent::Type type = event->type();
  const char* receiver_class = receiver->metaObject()->className();
  const QString receiver_name = receiver->objectName();
  QElapsedTimer clock;
  clock.start();
  ++depth_;
  const bool handled = Deliver(receiver, event);
  --depth_;
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  if (ms > slow_event_ms_) {
    std::fprintf(stderr, "slow event: %.1f ms, type %d to %s \"%s\"\n", ms, static_cast<int>(type),
                 receiver_class, qPrintable(receiver_name));
  }
  return handled;
}

bool FrameApplication::Deliver(QObject* receiver, QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint: {
      recorder_->BeforePaint(receiver);
      const bool handled = QApplication::notify(receiver, event);
      recorder_->AfterPaint(receiver);
      return handled;
    }
    // An update request paints the window's dirty widgets into its backing store and flushes
    // it to the screen; an expose does the same for a window shown or uncovered.
    case QEvent::UpdateRequest:
    case QEvent::Expose: {
      recorder_->BeforeFrame();
      const bool handled = QApplication::notify(receiver, event);
      recorder_->AfterFrame(receiver);
      return handled;
    }
    default:
      return QApplication::notify(receiver, event);
  }
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace quorvel::bench
