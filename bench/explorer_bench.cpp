// explorer_bench: the rule explorer, offscreen, on a pasted rule log. It pastes the log into the
// main window's input pane through the clipboard, waits until the pane holds it, presses
// "Explore rules…" and waits for the filled table and plot,
// then sorts by a column (a header click), changes a filter, repaints the scatter plot, compares
// the rules with a second log of as many rules ("Compare with…") and sorts the records, and
// prints one "key: value" line per figure.
//
//   explorer_bench [--rules N] [--seed S] [--log FILE]
//
// Without --log it generates a log of N rules (default 1000000) ranked by lift. The longest gap
// is the longest time between two passes of the window's event processing while it works (a
// 5 ms timer marks the passes). Memory is the resident size after the explorer filled
// its views, and the peak while it did, less the resident size before the press.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench_log.h"
#include "diff_table_model.h"
#include "explorer_window.h"
#include "item_graph_panel.h"
#include "main_window.h"
#include "memory_policy.h"
#include "process_memory.h"
#include "rule_query.h"
#include "rule_table.h"
#include "rule_table_model.h"
#include "scatter_plot.h"

namespace {

using quorvel::ui::ExplorerWindow;

void Print(const char* key, const std::string& value) {
  std::printf("%s: %s\n", key, value.c_str());
  std::fflush(stdout);
}
void Print(const char* key, std::int64_t value) {
  Print(key, std::to_string(value));
}

/// Runs the event loop until done() holds, recording the gaps between passes of event
/// processing; returns the milliseconds it took. A precise 5 ms timer marks the passes: fine
/// enough for gaps of 50 ms, and it leaves the processor to the worker, where a zero-interval
/// timer would spin on one of the machine's cores.
class Runner {
 public:
  qint64 RunUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      longest_gap_ms_ = std::max(longest_gap_ms_, now - last);
      if (now - last > 50) {
        ++gaps_over_50ms_;
        long_gaps += std::to_string(now - last) + "@" + phase + "+" + std::to_string(last) + " ";
      }
      last = now;
      if (done()) loop.quit();
    });
    tick.start();
    loop.exec();
    return clock.elapsed();
  }
  qint64 longest_gap_ms() const { return longest_gap_ms_; }
  /// The gaps over 50 ms as "length@phase".
  std::string long_gaps;
  std::string phase;
  qint64 gaps_over_50ms() const { return gaps_over_50ms_; }

 private:
  qint64 longest_gap_ms_ = 0;
  qint64 gaps_over_50ms_ = 0;
};

std::int64_t Mb(std::int64_t bytes) {
  return bytes / (std::int64_t{1024} * 1024);
}

}  // namespace

int main(int argc, char** argv) {
  // As the window does: the figures are those of the program people run.
  quorvel::ApplyMemoryPolicy(quorvel::Program::kWindow);
  quorvel::bench::BenchLogOptions defaults;
  defaults.rules = 1'000'000;
  const auto options = quorvel::bench::ParseBenchLogOptions(argc, argv, defaults);
  if (!options) {
    std::fputs("usage: explorer_bench [--rules N] [--seed S] [--log FILE]\n", stderr);
    return 2;
  }
  std::optional<std::string> loaded =
      quorvel::bench::LoadBenchLog(*options, quorvel::bench::RankingMetric::Lift, "explorer_bench");
  if (!loaded) return 1;
  std::string log = std::move(*loaded);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  quorvel::ui::MainWindow window;
  window.show();
  auto* input = window.findChild<QPlainTextEdit*>(QStringLiteral("Memo_input"));
  auto* explore = window.findChild<QPushButton*>(QStringLiteral("btn_explore"));
  Print("log_bytes", static_cast<std::int64_t>(log.size()));
  // Pasted through the clipboard, as a user does from a text editor (which offers UTF-8 bytes):
  // the pane hands the pasted bytes on, and the explorer takes them.
  {
    const QByteArray utf8(log.data(), static_cast<qsizetype>(log.size()));
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain;charset=utf-8"), utf8);
    mime->setData(QStringLiteral("text/plain"), utf8);
    QApplication::clipboard()->setMimeData(mime);
  }
  const std::int64_t log_bytes = static_cast<std::int64_t>(log.size());
  log = std::string();
  input->setFocus();
  input->paste();
  while (window.IsLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QApplication::clipboard()->clear();
  QCoreApplication::processEvents();

  // The reference: the rule library alone on the same text, as `quorvel-cli rules --top 10`
  // does it after reading the file.
  const std::int64_t before = quorvel::bench::ResidentBytes();
  quorvel::bench::ResetPeakResident();
  Print("rss_before_mb", Mb(before));

  Runner runner;
  runner.phase = "open";
  explore->click();
  ExplorerWindow* explorer = window.explorer();
  explorer->resize(1280, 800);
  const qint64 open_ms =
      runner.RunUntil([&] { return !explorer->IsBusy() && explorer->rule_table() != nullptr; });
  Print("open_ms", open_ms);
  Print("rules_shown", explorer->model()->rowCount());
  Print("rss_after_open_mb", Mb(quorvel::bench::ResidentBytes()));
  Print("rss_beyond_main_mb", Mb(quorvel::bench::ResidentBytes() - before));
  Print("peak_beyond_main_mb", Mb(quorvel::bench::PeakResidentBytes() - before));
  Print("memory_ratio_x100",
        (quorvel::bench::ResidentBytes() - before) * 100 / std::max<std::int64_t>(log_bytes, 1));
  Print("peak_memory_ratio_x100", (quorvel::bench::PeakResidentBytes() - before) * 100 /
                                      std::max<std::int64_t>(log_bytes, 1));

  // The user looks at the filled window for a few seconds; meanwhile the worker sorts the table
  // by each column ahead of a click.
  QElapsedTimer look;
  look.start();
  runner.phase = "look";
  runner.RunUntil([&] { return look.elapsed() >= 4000; });

  // Sort by lift (a header click), then by confidence.
  QHeaderView* header = explorer->table()->horizontalHeader();
  for (const int column :
       {quorvel::ui::RuleTableModel::kLift, quorvel::ui::RuleTableModel::kConf}) {
    runner.phase = "sort" + std::to_string(column);
    const qint64 click_ms = [&] {
      QElapsedTimer clock;
      clock.start();
      emit header->sectionClicked(column);
      return clock.elapsed();
    }();
    const qint64 sort_ms = click_ms + runner.RunUntil([&] { return !explorer->IsBusy(); });
    Print(column == quorvel::ui::RuleTableModel::kLift ? "sort_lift_ms" : "sort_conf_ms", sort_ms);
  }

  // A filter change, typed: the debounce pause is part of the time.
  auto* min_conf = explorer->findChild<QLineEdit*>(QStringLiteral("edt_min_conf"));
  runner.phase = "filter";
  min_conf->setText(QStringLiteral("0.95"));
  Print("filter_ms", runner.RunUntil([&] { return !explorer->IsBusy(); }));
  Print("filtered_rules", explorer->model()->rowCount());
  min_conf->clear();
  Print("filter_cleared_ms", runner.RunUntil([&] { return !explorer->IsBusy(); }));

  // The item graph's tab over every rule, then a filter change, typed, until the graph of the
  // new view is on screen (the debounce pause is part of the time).
  {
    auto* tabs = explorer->findChild<QTabWidget*>(QStringLiteral("tabs_views"));
    quorvel::ui::ItemGraphPanel* graph = explorer->item_graph();
    bool drawn = false;
    const auto connection =
        QObject::connect(graph, &quorvel::ui::ItemGraphPanel::graphShown, [&] { drawn = true; });
    Runner graph_runner;
    graph_runner.phase = "graph_tab";
    tabs->setCurrentWidget(explorer->findChild<QWidget*>(QStringLiteral("tab_graph")));
    Print("graph_tab_ms", graph_runner.RunUntil([&] { return drawn; }));
    drawn = false;
    graph_runner.phase = "graph_filter";
    min_conf->setText(QStringLiteral("0.9"));
    Print("graph_filter_ms", graph_runner.RunUntil([&] { return drawn && !explorer->IsBusy(); }));
    drawn = false;
    min_conf->clear();
    Print("graph_filter_cleared_ms",
          graph_runner.RunUntil([&] { return drawn && !explorer->IsBusy(); }));
    Print("graph_longest_gap_ms", graph_runner.longest_gap_ms());
    Print("graph_long_gaps", graph_runner.long_gaps);
    QObject::disconnect(connection);
    tabs->setCurrentIndex(0);
    graph_runner.RunUntil([&] { return !explorer->IsBusy(); });
  }

  // The measure bar on every rule: "Significant only" (Fisher tests of the whole table and their
  // adjustment), then the scatter's x from a measure of the counts (phi), each until the view is
  // shown again; then both back.
  {
    auto* significant = explorer->findChild<QCheckBox*>(QStringLiteral("chk_significant"));
    auto* x_key = explorer->findChild<QComboBox*>(QStringLiteral("cmb_x"));
    Runner measures;
    measures.phase = "significant";
    significant->setChecked(true);
    Print("significant_ms", measures.RunUntil([&] { return !explorer->IsBusy(); }));
    Print("significant_rules", explorer->model()->rowCount());
    measures.phase = "x_phi";
    const int support = x_key->currentIndex();
    x_key->setCurrentIndex(x_key->findText(QStringLiteral("phi")));
    Print("x_phi_ms", measures.RunUntil([&] { return !explorer->IsBusy(); }));
    measures.phase = "measures_off";
    significant->setChecked(false);
    x_key->setCurrentIndex(support);
    Print("measures_off_ms", measures.RunUntil([&] { return !explorer->IsBusy(); }));
    Print("measures_longest_gap_ms", measures.longest_gap_ms());
    Print("measures_long_gaps", measures.long_gaps);
  }

  // Zooms of the scatter plot over every point: the repaint on the window's thread (which shows
  // the last raster moved to the new axes), and the time until the raster of the new axes, made
  // on a pool thread, is on the screen.
  quorvel::ui::ScatterPlot* plot = explorer->scatter();
  plot->replot(QCustomPlot::rpImmediateRefresh);
  runner.RunUntil([&] { return true; });
  std::vector<qint64> repaints, rasters;
  runner.phase = "zoom";
  for (int i = 0; i < 6; ++i) {
    bool shown = false;
    const auto connection =
        QObject::connect(plot, &quorvel::ui::ScatterPlot::rasterShown, [&] { shown = true; });
    plot->xAxis->scaleRange(i % 2 == 0 ? 0.8 : 1.25);
    QElapsedTimer clock;
    clock.start();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    repaints.push_back(clock.elapsed());
    rasters.push_back(clock.elapsed() + runner.RunUntil([&] { return shown; }));
    QObject::disconnect(connection);
  }
  std::sort(repaints.begin(), repaints.end());
  std::sort(rasters.begin(), rasters.end());
  Print("scatter_repaint_ms", repaints[repaints.size() / 2]);
  Print("scatter_raster_ms", rasters[rasters.size() / 2]);
  Print("longest_gap_ms", runner.longest_gap_ms());
  Print("gaps_over_50ms", runner.gaps_over_50ms());
  Print("long_gaps", runner.long_gaps);
  Print("peak_rss_mb", Mb(quorvel::bench::PeakResidentBytes()));

  // "Compare with…" a second log of as many rules, from the next seed, until the records fill
  // the table and the plot; then a header click on delta_conf.
  {
    quorvel::bench::BenchLogOptions second = *options;
    second.seed = options->seed + 1;
    second.log_path.clear();
    std::optional<std::string> other =
        quorvel::bench::LoadBenchLog(second, quorvel::bench::RankingMetric::Lift, "explorer_bench");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.rules"));
    QFile file(path);
    if (!other || !file.open(QIODevice::WriteOnly) ||
        file.write(other->data(), static_cast<qint64>(other->size())) !=
            static_cast<qint64>(other->size())) {
      std::fputs("explorer_bench: cannot write the second log\n", stderr);
      return 1;
    }
    file.close();
    other.reset();
    Runner compare;
    compare.phase = "compare";
    explorer->CompareWith(path);
    Print("compare_ms",
          compare.RunUntil([&] { return !explorer->IsBusy() && explorer->IsComparing(); }));
    Print("records_shown", explorer->diff_model()->rowCount());
    compare.phase = "compare_sort";
    emit header->sectionClicked(quorvel::ui::kFirstQuantityColumn +
                                3 * static_cast<int>(quorvel::rules::Quantity::Conf) + 2);
    Print("compare_sort_delta_conf_ms", compare.RunUntil([&] { return !explorer->IsBusy(); }));
    Print("compare_longest_gap_ms", compare.longest_gap_ms());
    Print("compare_long_gaps", compare.long_gaps);
    explorer->EndComparison();
    compare.RunUntil([&] { return !explorer->IsBusy(); });
  }

  // The rule library alone on the same text, as `quorvel-cli rules --top 10` runs it after
  // reading the file, and the steps of a view on the whole table.
  const std::string text = input->toPlainText().toStdString();
  QElapsedTimer clock;
  clock.start();
  quorvel::rules::ParsedLog parsed = quorvel::rules::ParseRuleLog(text);
  Print("library_parse_ms", clock.restart());
  std::vector<quorvel::rules::Row> rows = quorvel::rules::SelectRows(parsed.table, {});
  Print("library_select_ms", clock.restart());
  std::vector<quorvel::rules::Row> top = rows;
  quorvel::rules::SortRows(parsed.table, top, quorvel::rules::Key::Conf, false, 10);
  Print("library_top10_ms", clock.restart());
  quorvel::rules::SortRows(parsed.table, rows, quorvel::rules::Key::Lift);
  Print("library_sort_lift_ms", clock.restart());
  const auto counts = quorvel::rules::CountItems(parsed.table, rows);
  Print("library_count_items_ms", clock.restart());
  return counts.empty() ? 1 : 0;
}
