// paint_bench: what a person waits for in the real windows. It runs the main window or the rule
// explorer in this process with the real event loop (offscreen, or under Xvfb with
// QT_QPA_PLATFORM=xcb), sends real input events (clicks on buttons and header sections, keys
// typed into a field) and reports, for each action, the time from the input to the end of the
// first frame that shows its result (FrameRecorder), next to the time the window's own step
// took, and the window's longest pause meanwhile. One "key: value" line per figure; times are
// medians of the runs, in milliseconds.
//
//   paint_bench main --log FILE [--runs N] [--item ITEM] [--cli PATH] [--slow-events MS]
//   paint_bench explorer --log FILE [--runs N] [--slow-events MS]
//
// main: the log goes into Memo_input as a log file given to the window (`quorvel LOG`); then
// "Metadata" until the ranked lists and "Done." are painted, and "Filter" (ITEM, or the first
// item the ranked lists name) until memo_sRules and memo_result are painted. Before each filter
// memo_sRules is emptied, as after a metadata run. With --cli, `PATH metadata FILE` and
// `PATH filter ITEM FILE` run before each of the window's runs, for ratios measured in the same
// minutes.
// explorer: the explorer opens FILE and is left alone for 4 s (it sorts ahead meanwhile); then
// header clicks on lift and on conf until the sorted rows are painted, "0.95" typed into the
// minimum confidence until the view is painted (the 150 ms pause included), and "Significant
// only" until the view is painted; the scatter plot's frame of the new view is reported too.
// With --slow-events, each event whose delivery took longer than MS during an action is listed
// on standard error with its receiver: where a pause or a late frame comes from.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explorer_window.h"
#include "frame_recorder.h"
#include "main_window.h"
#include "memory_policy.h"
#include "rule_table_model.h"
#include "scatter_plot.h"

extern char** environ;

namespace {

using quorvel::bench::FrameApplication;
using quorvel::bench::FrameRecorder;
using quorvel::bench::FrameResult;
using quorvel::bench::Median;
using quorvel::bench::WatchedWidget;

struct Options {
  std::string window;
  QString log;
  int runs = 3;
  QString item;
  QString cli;
  double slow_event_ms = -1;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  Options options;
  options.window = argv[1];
  if (options.window != "main" && options.window != "explorer") return std::nullopt;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const QString value = QString::fromLocal8Bit(argv[i + 1]);
    if (name == "--log") {
      options.log = value;
    } else if (name == "--runs") {
      bool ok = false;
      options.runs = value.toInt(&ok);
      if (!ok || options.runs < 1) return std::nullopt;
    } else if (name == "--item") {
      options.item = value;
    } else if (name == "--cli") {
      options.cli = value;
    } else if (name == "--slow-events") {
      bool ok = false;
      options.slow_event_ms = value.toDouble(&ok);
      if (!ok) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (argc % 2 != 0 || options.log.isEmpty()) return std::nullopt;
  return options;
}

void Print(const std::string& key, const std::string& value) {
  std::printf("%s: %s\n", key.c_str(), value.c_str());
  std::fflush(stdout);
}

std::string Ms(double ms) {
  return std::to_string(static_cast<long long>(ms + 0.5));
}

std::string List(const std::vector<double>& values) {
  std::string text;
  for (const double value : values) text += (text.empty() ? "" : " ") + Ms(value);
  return text;
}

/// Runs the event loop until done() holds, looking every 5 ms; gives up after two minutes.
void RunUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer look;
  QElapsedTimer waited;
  waited.start();
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
    if (waited.elapsed() > 120'000) {
      std::fputs("paint_bench: the window did not answer within two minutes\n", stderr);
      std::exit(1);
    }
  });
  look.start(5);
  if (!done()) loop.exec();
}

/// Runs the event loop for ms, so that what an action left (repaints, queued replots) happens.
void Settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

/// Wall milliseconds of a command line program, its output discarded. posix_spawn does not copy
/// this process's page tables (a window holding a million rules), as a fork would.
double RunProgramMs(const QString& program, const QStringList& arguments) {
  std::vector<std::string> words{program.toStdString()};
  for (const QString& argument : arguments) words.push_back(argument.toStdString());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  QElapsedTimer clock;
  clock.start();
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (error != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "paint_bench: %s failed\n", words.front().c_str());
    std::exit(1);
  }
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

template <typename W>
W* Child(const QWidget& window, const char* name) {
  W* widget = window.findChild<W*>(QString::fromLatin1(name));
  if (widget == nullptr) {
    std::fprintf(stderr, "paint_bench: the window has no %s\n", name);
    std::exit(1);
  }
  return widget;
}

/// The figures of one action over its runs.
class ActionFigures {
 public:
  explicit ActionFigures(std::string name) : name_(std::move(name)) {}

  /// Adds a run: its frames, the time the window's step took (to the end of the work as the
  /// recorder saw it, else step_ms), and the shown times of the watched widgets that are
  /// reported on their own (named).
  void Add(const FrameResult& result, double step_ms,
           const std::vector<std::pair<std::string, std::size_t>>& named = {}) {
    if (!result.shown_ms) {
      std::fprintf(stderr, "paint_bench: no frame showed the result of %s\n", name_.c_str());
      shown_all_ = false;
    }
    shown_.push_back(result.shown_ms.value_or(-1));
    pixels_.push_back(result.pixels_ms.value_or(-1));
    steps_.push_back(result.work_done_ms.value_or(step_ms));
    pixels_match_ = pixels_match_ && result.pixels_match;
    longest_gap_ = std::max(longest_gap_, result.longest_gap_ms);
    for (const auto& [key, index] : named)
      others_[key].push_back(result.widget_shown_ms[index].value_or(-1));
  }
  void AddReference(double ms) { reference_.push_back(ms); }

  void Print() const {
    ::Print(name_ + "_paint_ms", Ms(Median(shown_)));
    ::Print(name_ + "_paint_runs_ms", List(shown_));
    ::Print(name_ + "_step_ms", Ms(Median(steps_)));
    ::Print(name_ + "_step_runs_ms", List(steps_));
    ::Print(name_ + "_pixels_ms", Ms(Median(pixels_)));
    ::Print(name_ + "_frame_checked", shown_all_ && pixels_match_ ? "yes" : "no");
    ::Print(name_ + "_longest_gap_ms", Ms(longest_gap_));
    for (const auto& [key, values] : others_)
      ::Print(name_ + "_" + key + "_ms", Ms(Median(values)));
    if (!reference_.empty()) {
      ::Print(name_ + "_cli_ms", Ms(Median(reference_)));
      ::Print(name_ + "_cli_runs_ms", List(reference_));
      char ratio[32];
      std::snprintf(ratio, sizeof ratio, "%.2f", Median(shown_) / Median(reference_));
      ::Print(name_ + "_paint_over_cli", ratio);
    }
  }

 private:
  std::string name_;
  std::vector<double> shown_, pixels_, steps_, reference_;
  std::map<std::string, std::vector<double>> others_;
  bool shown_all_ = true;
  bool pixels_match_ = true;
  double longest_gap_ = 0;
};

/// A text pane's viewport, in the state of its document.
WatchedWidget PaneWatch(QPlainTextEdit* pane) {
  return {pane->viewport(), [pane] { return QString::number(pane->document()->revision()); }};
}

/// A label, in the state of its text and visibility.
WatchedWidget LabelWatch(QLabel* label) {
  return {label, [label] {
            return label->text() + (label->isVisible() ? QString() : QStringLiteral(" (hidden)"));
          }};
}

// --- The main window ---------------------------------------------------------------------------

int RunMain(const Options& options, FrameRecorder& recorder) {
  quorvel::ui::MainWindow window;
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  auto* input = Child<QPlainTextEdit>(window, "Memo_input");
  auto* result = Child<QPlainTextEdit>(window, "memo_result");
  auto* rules = Child<QPlainTextEdit>(window, "memo_sRules");
  auto* status = Child<QLabel>(window, "lbl_status");
  auto* metadata = Child<QAbstractButton>(window, "bnt_metadata");
  auto* filter = Child<QAbstractButton>(window, "btn_filterPreCon");
  auto* filter_item = Child<QLineEdit>(window, "edt_filter");

  window.LoadFile(options.log);
  RunUntil([&] { return !window.IsLoading(); });
  if (input->document()->isEmpty()) {
    std::fputs("paint_bench: the log did not load\n", stderr);
    return 1;
  }
  Print("log_lines", std::to_string(input->document()->blockCount()));
  Settle(500);

  bool ended = false;
  QObject::connect(&window, &quorvel::ui::MainWindow::CommandEnded, [&] {
    ended = true;
    recorder.MarkWorkDone();
  });
  // Clicks button and waits for the command's end and the frames after it.
  const auto run = [&](QAbstractButton* button, std::vector<WatchedWidget> watched,
                       ActionFigures& figures) {
    Settle(300);
    if (!button->isEnabled()) {
      std::fprintf(stderr, "paint_bench: %s is disabled\n", qPrintable(button->objectName()));
      std::exit(1);
    }
    ended = false;
    QElapsedTimer step;
    recorder.Start(std::move(watched));
    step.start();
    QTest::mouseClick(button, Qt::LeftButton);
    RunUntil([&] { return ended; });
    const double step_ms = static_cast<double>(step.nsecsElapsed()) / 1e6;
    Settle(300);
    figures.Add(recorder.Finish(), step_ms);
  };

  ActionFigures metadata_figures("metadata");
  for (int i = 0; i < options.runs; ++i) {
    if (!options.cli.isEmpty())
      metadata_figures.AddReference(RunProgramMs(options.cli, {"metadata", options.log}));
    run(metadata, {PaneWatch(result), LabelWatch(status)}, metadata_figures);
  }
  metadata_figures.Print();
  Print("status_text", status->text().toStdString());

  // The item listed first among the premises, as scripts/bench.sh picks it.
  QString item = options.item;
  if (item.isEmpty()) {
    item = result->document()->findBlockByNumber(1).text();
    item.remove(QRegularExpression(QStringLiteral(": [0-9]*$")));
  }
  Print("filter_item", item.toStdString());
  filter_item->setText(item);
  ActionFigures filter_figures("filter");
  for (int i = 0; i < options.runs; ++i) {
    if (!options.cli.isEmpty())
      filter_figures.AddReference(RunProgramMs(options.cli, {"filter", item, options.log}));
    // As after a metadata run: the rules of an earlier filter are gone.
    rules->clear();
    run(filter, {PaneWatch(rules), PaneWatch(result)}, filter_figures);
  }
  filter_figures.Print();
  Print("filter_result_lines", std::to_string(rules->document()->blockCount()));
  return 0;
}

// --- The rule explorer ---------------------------------------------------------------------------

int RunExplorer(const Options& options, FrameRecorder& recorder) {
  quorvel::ui::ExplorerWindow explorer;
  explorer.resize(1280, 800);
  explorer.show();
  if (!QTest::qWaitForWindowExposed(&explorer)) return 1;
  explorer.OpenFile(options.log);
  QElapsedTimer open;
  open.start();
  RunUntil([&] { return !explorer.IsBusy() && explorer.rule_table() != nullptr; });
  Print("open_ms", Ms(static_cast<double>(open.elapsed())));
  Print("rules_shown", std::to_string(explorer.model()->rowCount()));
  // The user looks at the filled window; the worker sorts the table ahead meanwhile.
  Settle(4000);

  QTableView* table = explorer.table();
  QHeaderView* header = table->horizontalHeader();
  auto* count = Child<QLabel>(explorer, "lbl_count");
  quorvel::ui::ScatterPlot* plot = explorer.scatter();
  int rasters = 0;
  QObject::connect(plot, &quorvel::ui::ScatterPlot::rasterShown, [&] { ++rasters; });
  bool shown = false;
  QObject::connect(&explorer, &quorvel::ui::ExplorerWindow::viewShown, [&] {
    shown = true;
    recorder.MarkWorkDone();
  });
  const auto view = [&explorer] {
    return QString::number(reinterpret_cast<quintptr>(explorer.model()->view()));
  };
  const WatchedWidget rows{table->viewport(), view};
  const WatchedWidget counted = LabelWatch(count);
  // The plot is reported on its own: its points of a large view come from a pool thread.
  const WatchedWidget points{
      plot, [&] { return view() + QLatin1Char('/') + QString::number(rasters); }, false};

  // Sends input and waits for the view it asks for and the frames after it.
  const auto run = [&](const std::function<void()>& input, std::vector<WatchedWidget> watched,
                       ActionFigures& figures, bool with_plot) {
    Settle(300);
    shown = false;
    QElapsedTimer step;
    recorder.Start(std::move(watched));
    step.start();
    input();
    RunUntil([&] { return shown && !explorer.IsBusy(); });
    const double step_ms = static_cast<double>(step.nsecsElapsed()) / 1e6;
    Settle(300);
    const FrameResult result = recorder.Finish();
    if (with_plot) {
      figures.Add(result, step_ms, {{"plot", 2}});
    } else {
      figures.Add(result, step_ms);
    }
  };

  ActionFigures lift("sort_lift");
  ActionFigures conf("sort_conf");
  for (int i = 0; i < options.runs; ++i) {
    for (const int column :
         {quorvel::ui::RuleTableModel::kLift, quorvel::ui::RuleTableModel::kConf}) {
      const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                      header->height() / 2);
      run([&] { QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at); }, {rows},
          column == quorvel::ui::RuleTableModel::kLift ? lift : conf, false);
    }
  }
  lift.Print();
  conf.Print();

  auto* min_conf = Child<QLineEdit>(explorer, "edt_min_conf");
  ActionFigures edit("filter_edit");
  for (int i = 0; i < options.runs; ++i) {
    min_conf->clear();
    RunUntil([&] { return !explorer.IsBusy(); });
    min_conf->setFocus();
    run([&] { QTest::keyClicks(min_conf, QStringLiteral("0.95")); }, {rows, counted, points}, edit,
        true);
  }
  edit.Print();
  Print("filter_edit_rules", std::to_string(explorer.model()->rowCount()));
  min_conf->clear();
  RunUntil([&] { return !explorer.IsBusy(); });

  auto* significant = Child<QCheckBox>(explorer, "chk_significant");
  ActionFigures measures("significant");
  for (int i = 0; i < options.runs; ++i) {
    run([&] { QTest::mouseClick(significant, Qt::LeftButton); }, {rows, counted, points}, measures,
        true);
    if (i == 0) Print("significant_rules", std::to_string(explorer.model()->rowCount()));
    QTest::mouseClick(significant, Qt::LeftButton);
    RunUntil([&] { return !explorer.IsBusy(); });
  }
  measures.Print();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // As the window does: the figures are those of the program people run.
  quorvel::ApplyMemoryPolicy(quorvel::Program::kWindow);
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fputs(
        "usage: paint_bench main --log FILE [--runs N] [--item ITEM] [--cli PATH] [--slow-events "
        "MS]\n"
        "       paint_bench explorer --log FILE [--runs N] [--slow-events MS]\n",
        stderr);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  FrameApplication app(argc, argv);
  FrameRecorder recorder;
  app.SetRecorder(&recorder);
  app.SetSlowEventLimit(options->slow_event_ms);
  Print("platform", QGuiApplication::platformName().toStdString());
  Print("runs", std::to_string(options->runs));
  return options->window == "main" ? RunMain(*options, recorder) : RunExplorer(*options, recorder);
}
