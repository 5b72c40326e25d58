// window_bench: the real main window, offscreen, on a pasted rule log. It pastes the log into
// Memo_input through the clipboard and waits until the pane holds it (the longest gap between
// events meanwhile included), clicks "Metadata" and waits for the command to end, then "Save"
// and "Clean", and prints one "key: value" line per figure.
//
//   window_bench [--rules N] [--seed S] [--log FILE] [--close-after MS] [--load-file]
//                [--paste-text] [--cancel-at PERCENT]
//
// Without --log it generates a log of N rules (default 100000). The longest gap is the longest
// time between two points at which the window processed events during the command, counting
// the click and the command's end as points; a 1 ms timer marks such points.
// With --load-file, the log goes in as a log file given to the window (a drop, or `quorvel LOG`)
// instead of a paste, and its figures are named load_ instead of paste_.
// The clipboard offers the log as UTF-8 bytes, as a text editor, a browser or a terminal does;
// with --paste-text, as text only, as a Qt program (KDE's editors, say) does: the window gets it
// as UTF-16 text of its own, as over X. Either way the copied bytes stay in the benchmark's
// process, where they count against the window's memory.
// With --cancel-at, "Cancel" is clicked once the progress bar shows PERCENT of the paste (or load)
// in; the figures are the time from the click until the pane holds its earlier text again, and
// the resident memory before the paste and after the cancel, both with the copied bytes still in
// the clipboard (and without them, the window's own), and the program ends there.
// With --close-after, the window is closed that long after the click instead; the figures are the
// time from the close until the window has closed (the program ends there) and until it and
// everything the run built have been freed (which the program skips).

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_log.h"
#include "main_window.h"
#include "memory_policy.h"
#include "process_memory.h"
#include "save_file.h"

namespace {

using quorvel::ui::MainWindow;

struct Options {
  quorvel::bench::BenchLogOptions log;
  std::int64_t close_after_ms = -1;
  bool load_file = false;
  bool paste_text = false;
  std::int64_t cancel_at_percent = -1;
};

/// The log options, --close-after MS, --load-file, --paste-text and --cancel-at PERCENT.
std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  std::vector<char*> log_args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--close-after" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      const char* end = value.data() + value.size();
      if (std::from_chars(value.data(), end, options.close_after_ms).ptr != end)
        return std::nullopt;
    } else if (std::string_view(argv[i]) == "--cancel-at" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      const char* end = value.data() + value.size();
      if (std::from_chars(value.data(), end, options.cancel_at_percent).ptr != end ||
          options.cancel_at_percent < 0 || options.cancel_at_percent > 100)
        return std::nullopt;
    } else if (std::string_view(argv[i]) == "--load-file") {
      options.load_file = true;
    } else if (std::string_view(argv[i]) == "--paste-text") {
      options.paste_text = true;
    } else {
      log_args.push_back(argv[i]);
    }
  }
  auto log =
      quorvel::bench::ParseBenchLogOptions(static_cast<int>(log_args.size()), log_args.data(), {});
  if (!log) return std::nullopt;
  options.log = std::move(*log);
  return options;
}

/// The clipboard of a program that offers text only: each paste gets the text afresh, as the
/// window gets it from another program.
class TextOfAnotherProgram : public QMimeData {
 public:
  explicit TextOfAnotherProgram(QByteArray utf8) : utf8_(std::move(utf8)) {}
  QStringList formats() const override { return {QStringLiteral("text/plain")}; }

 protected:
  QVariant retrieveData(const QString& mime_type, QMetaType) const override {
    if (mime_type != QLatin1String("text/plain")) return {};
    return QString::fromUtf8(utf8_);
  }

 private:
  QByteArray utf8_;
};

/// Answers the save dialog with a fixed file name.
class FixedSaveDialog : public quorvel::ui::SaveDialog {
 public:
  explicit FixedSaveDialog(QString path) : path_(std::move(path)) {}
  std::optional<QString> AskFileName(QWidget*, const QString&) override { return path_; }

 private:
  QString path_;
};

/// Marks the points at which the window processes events while it runs a command: a precise
/// 1 ms timer fires at the first pass of event processing after each millisecond. (A zero
/// interval would keep the window's thread busy and take a core from the command.)
class EventGapProbe : public QObject {
 public:
  explicit EventGapProbe(const MainWindow& window) : window_(window) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  }

  void Start() {
    clock_.start();
    last_ms_ = 0;
    points_ = 0;
    gaps_.clear();
    timer_.start();
  }
  /// Ends the measurement: the return of the command counts as the last point.
  void Stop() {
    timer_.stop();
    Mark(clock_.elapsed());
  }

  qint64 points() const { return points_; }
  qint64 longest_gap_ms() const { return gaps_.empty() ? 0 : Longest().front().length_ms; }
  /// When the longest gap began, from the start.
  qint64 longest_gap_at_ms() const { return gaps_.empty() ? 0 : Longest().front().start_ms; }
  /// Gaps longer than limit_ms.
  qint64 GapsOver(qint64 limit_ms) const {
    return std::count_if(gaps_.begin(), gaps_.end(),
                         [limit_ms](const Gap& gap) { return gap.length_ms > limit_ms; });
  }
  /// The longest gaps, longest first, as "length@start" in milliseconds.
  std::string LongestGaps(std::size_t how_many) const {
    std::string text;
    const std::vector<Gap> longest = Longest();
    for (std::size_t i = 0; i < std::min(how_many, longest.size()); ++i) {
      if (i > 0) text += ' ';
      text += std::to_string(longest[i].length_ms) + "@" + std::to_string(longest[i].start_ms);
    }
    return text;
  }

 private:
  void Tick() {
    if (!window_.IsRunning() && !window_.IsLoading()) return;
    ++points_;
    Mark(clock_.elapsed());
  }
  struct Gap {
    qint64 length_ms;
    qint64 start_ms;
  };

  void Mark(qint64 now_ms) {
    gaps_.push_back({now_ms - last_ms_, last_ms_});
    last_ms_ = now_ms;
  }
  std::vector<Gap> Longest() const {
    std::vector<Gap> sorted = gaps_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Gap& a, const Gap& b) { return a.length_ms > b.length_ms; });
    return sorted;
  }

  const MainWindow& window_;
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ms_ = 0;
  qint64 points_ = 0;
  std::vector<Gap> gaps_;
};

/// Counts the visibility flips of a widget (the status label's blinks) and the longest time
/// between two of them, from the first flip to Stop().
class FlipCounter : public QObject {
 public:
  explicit FlipCounter(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
  ~FlipCounter() override { widget_->removeEventFilter(this); }

  void Start() {
    clock_.start();
    flips_ = 0;
  }
  void Stop() { Mark(clock_.elapsed()); }

  int flips() const { return flips_; }
  qint64 longest_interval_ms() const { return longest_ms_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && clock_.isValid() &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
      ++flips_;
      Mark(clock_.elapsed());
    }
    return false;
  }

 private:
  void Mark(qint64 now_ms) {
    if (flips_ > 0 && last_ms_ >= 0) longest_ms_ = std::max(longest_ms_, now_ms - last_ms_);
    last_ms_ = now_ms;
  }

  QWidget* widget_;
  QElapsedTimer clock_;
  int flips_ = 0;
  qint64 last_ms_ = -1;
  qint64 longest_ms_ = 0;
};

/// Milliseconds that f takes.
template <typename F>
qint64 TimeMs(F&& f) {
  QElapsedTimer clock;
  clock.start();
  f();
  return clock.elapsed();
}

/// Clicks button and waits until the command it started has ended; milliseconds from the click.
qint64 RunToEnd(MainWindow& window, QAbstractButton* button) {
  return TimeMs([&] {
    QEventLoop loop;
    QObject::connect(&window, &MainWindow::CommandEnded, &loop, &QEventLoop::quit);
    button->click();
    if (window.IsRunning()) loop.exec();
  });
}

/// Milliseconds until the events that the last command left (repaints, layout) are processed.
qint64 SettleMs() {
  return TimeMs([] { QCoreApplication::processEvents(); });
}

template <typename T>
void Print(const char* key, T value) {
  std::printf("%s: %s\n", key, std::to_string(value).c_str());
}

void Print(const char* key, const std::string& value) {
  std::printf("%s: %s\n", key, value.c_str());
}

template <typename W>
W* Child(const MainWindow& window, const char* name) {
  W* widget = window.findChild<W*>(QString::fromLatin1(name));
  if (widget == nullptr) {
    std::fprintf(stderr, "window_bench: the window has no %s\n", name);
    std::exit(1);
  }
  return widget;
}

}  // namespace

int main(int argc, char** argv) {
  // As the window does: the figures are those of the program people run.
  quorvel::ApplyMemoryPolicy(quorvel::Program::kWindow);
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fputs(
        "usage: window_bench [--rules N] [--seed S] [--log FILE] [--close-after MS] "
        "[--load-file] [--paste-text] [--cancel-at PERCENT]\n",
        stderr);
    return 2;
  }
  std::optional<std::string> log = quorvel::bench::LoadBenchLog(
      options->log, quorvel::bench::RankingMetric::Confidence, "window_bench");
  if (!log) return 1;

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir save_dir;
  const QString save_path = save_dir.filePath(QStringLiteral("result.txt"));

  auto owned_window = std::make_unique<MainWindow>();
  MainWindow& window = *owned_window;
  window.SetSaveDialog(std::make_unique<FixedSaveDialog>(save_path));
  window.show();
  QCoreApplication::processEvents();

  auto* input = Child<QPlainTextEdit>(window, "Memo_input");
  auto* status = Child<QLabel>(window, "lbl_status");
  auto* metadata = Child<QAbstractButton>(window, "bnt_metadata");
  auto* save = Child<QAbstractButton>(window, "btn_save");
  auto* clean = Child<QAbstractButton>(window, "btn_clear");
  auto* char_freq = Child<QAbstractButton>(window, "btn_charFreq");

  Print("log_bytes", log->size());
  Print("log_lines", static_cast<std::int64_t>(std::count(log->begin(), log->end(), '\n')));

  // The paste, through the clipboard as with Ctrl+V. As with a real one, the copied bytes and
  // their text live only until the paste is done. A log file lives on disk only.
  const std::string way = options->load_file ? "load" : "paste";
  const QString log_path = save_dir.filePath(QStringLiteral("log.rules"));
  if (options->load_file) {
    QFile file(log_path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(log->data(), static_cast<qint64>(log->size())) !=
            static_cast<qint64>(log->size())) {
      std::fputs("window_bench: cannot write the log file\n", stderr);
      return 1;
    }
  } else if (options->paste_text) {
    QApplication::clipboard()->setMimeData(
        new TextOfAnotherProgram(QByteArray(log->data(), static_cast<qsizetype>(log->size()))));
  } else {
    const QByteArray utf8(log->data(), static_cast<qsizetype>(log->size()));
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain;charset=utf-8"), utf8);
    mime->setData(QStringLiteral("text/plain"), utf8);
    QApplication::clipboard()->setMimeData(mime);
  }
  const auto copied_bytes = static_cast<std::int64_t>(options->load_file ? 0 : log->size());
  log.reset();
  input->setFocus();
  constexpr std::int64_t kMiB = std::int64_t{1024} * 1024;
  if (options->cancel_at_percent >= 0) {
    // Cancel once the bar shows the share asked for: the time until the pane is as it was, and
    // what the window holds then against what it held before the paste.
    QCoreApplication::processEvents();
    const std::int64_t before = quorvel::bench::ResidentBytes();
    auto* progress = Child<QProgressBar>(window, "progress_load");
    auto* cancel = Child<QAbstractButton>(window, "btn_cancel");
    QElapsedTimer since_cancel;
    std::int64_t cancelled_at = -1;
    QEventLoop loop;
    QObject::connect(&window, &MainWindow::LoadEnded, &loop, &QEventLoop::quit);
    QObject::connect(progress, &QProgressBar::valueChanged, &loop, [&](int value) {
      if (since_cancel.isValid() || value < options->cancel_at_percent * 10) return;
      cancelled_at = value;
      since_cancel.start();
      cancel->click();
    });
    if (options->load_file) {
      window.LoadFile(log_path);
    } else {
      input->paste();
    }
    if (window.IsLoading()) loop.exec();
    const qint64 cancel_ms = since_cancel.isValid() ? since_cancel.elapsed() : -1;
    const qint64 settle_ms = SettleMs();
    const std::int64_t after = quorvel::bench::ResidentBytes();
    Print("cancelled_at_permille", cancelled_at);
    Print("cancel_to_restored_ms", cancel_ms);
    Print("cancel_settle_ms", settle_ms);
    Print("pane_characters_after_cancel", input->document()->characterCount() - 1);
    Print("undo_available_after_cancel",
          std::string(input->document()->isUndoAvailable() ? "yes" : "no"));
    Print("copied_mb", copied_bytes / kMiB);
    Print("rss_before_paste_mb", before / kMiB);
    Print("rss_after_cancel_mb", after / kMiB);
    Print("window_before_paste_mb", (before - copied_bytes) / kMiB);
    Print("window_after_cancel_mb", (after - copied_bytes) / kMiB);
    std::printf("window_after_cancel_ratio: %.3f\n",
                static_cast<double>(after - copied_bytes) /
                    static_cast<double>(std::max<std::int64_t>(before - copied_bytes, 1)));
    QApplication::clipboard()->clear();
    QCoreApplication::processEvents();
    Print("rss_clipboard_cleared_mb", quorvel::bench::ResidentBytes() / kMiB);
    return 0;
  }
  // The text goes in a slice at a time: its time runs until the pane holds it, and the probe
  // marks the window's passes of event processing meanwhile.
  {
    EventGapProbe paste_probe(window);
    paste_probe.Start();
    Print((way + "_ms").c_str(), TimeMs([&] {
            QEventLoop loop;
            QObject::connect(&window, &MainWindow::LoadEnded, &loop, &QEventLoop::quit);
            if (options->load_file) {
              window.LoadFile(log_path);
            } else {
              input->paste();
            }
            if (window.IsLoading()) loop.exec();
          }));
    paste_probe.Stop();
    Print((way + "_longest_gap_ms").c_str(), paste_probe.longest_gap_ms());
    Print((way + "_longest_gaps").c_str(), paste_probe.LongestGaps(5));
  }
  QApplication::clipboard()->clear();
  Print((way + "_settle_ms").c_str(), SettleMs());
  Print((way + "_peak_rss_mb").c_str(), quorvel::bench::PeakResidentBytes() / kMiB);
  Print(("after_" + way + "_rss_mb").c_str(), quorvel::bench::ResidentBytes() / kMiB);

  if (options->close_after_ms >= 0) {
    // Close during the run: the time until the window has closed and been destroyed.
    QElapsedTimer since_close;
    QTimer::singleShot(options->close_after_ms, &window, [&] {
      since_close.start();
      window.close();
    });
    QEventLoop loop;
    QObject::connect(&window, &MainWindow::CommandEnded, &loop, &QEventLoop::quit);
    QTimer closed;
    QObject::connect(&closed, &QTimer::timeout, &loop, [&] {
      if (since_close.isValid() && !window.isVisible()) loop.quit();
    });
    closed.start(1);
    metadata->click();
    loop.exec();
    const qint64 closed_ms = since_close.isValid() ? since_close.elapsed() : -1;
    owned_window.reset();
    Print("close_to_closed_ms", closed_ms);
    Print("close_to_destroyed_ms", since_close.isValid() ? since_close.elapsed() : -1);
    return 0;
  }

  // "Metadata".
  EventGapProbe probe(window);
  FlipCounter blinks(status);
  probe.Start();
  blinks.Start();
  const qint64 metadata_ms = RunToEnd(window, metadata);
  probe.Stop();
  blinks.Stop();
  const qint64 metadata_settle_ms = SettleMs();
  Print("metadata_ms", metadata_ms);
  Print("metadata_settle_ms", metadata_settle_ms);
  Print("event_points", probe.points());
  Print("longest_gap_ms", probe.longest_gap_ms());
  Print("longest_gap_at_ms", probe.longest_gap_at_ms());
  Print("gaps_over_100ms", probe.GapsOver(100));
  Print("longest_gaps", probe.LongestGaps(5));
  Print("label_flips", blinks.flips());
  Print("longest_blink_interval_ms", blinks.longest_interval_ms());
  Print("status_text", status->text().toStdString());
  Print("queries_enabled", std::string(char_freq->isEnabled() ? "yes" : "no"));

  // "Save" of memo_result, then "Clean", on the state the run left.
  const qint64 save_ms = TimeMs([&] { save->click(); });  // on the window's own thread
  Print("save_ms", save_ms + SettleMs());
  Print("saved_bytes", static_cast<std::int64_t>(QFile(save_path).size()));
  const qint64 clean_ms = RunToEnd(window, clean);
  Print("clean_ms", clean_ms + SettleMs());
  Print("peak_rss_mb", quorvel::bench::PeakResidentBytes() / kMiB);
  return 0;
}
