#pragma once

// The rule explorer: the rules of the input pane or of a rule file in any format as a sortable
// table, a scatter plot of support against confidence coloured by lift and a bar chart of the
// most frequent items, under a filter bar. Parsing, filtering, sorting and exporting run on a
// worker thread; the window only shows their results, so it stays responsive with a million
// rules.
//
//   Worker           parse (ReadRuleFile) and views (ViewBuilder) one after another; of the
//                    views only the newest request counts
//   RuleTableModel   the table over the view's rows; ScatterPlot, ItemBarChart the plots
//
// "Compare with…" reads a second rule file and diffs the rules shown (old) with it (new): the
// table then shows the diff's records (DiffTableModel over a DiffView), the scatter plot a
// quantity of the old rules against the new ones, and Export writes the records as the command
// line's diff does, until the comparison ends or another file is opened.

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "diff_view.h"
#include "export_dialog.h"
#include "rule_table.h"
#include "rule_view.h"
#include "shared_bytes.h"
#include "worker.h"

namespace Ui {
class ExplorerWindow;
}

class QAbstractTableModel;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTableView;
class QTimer;

namespace quorvel::ui {

class DiffTableModel;
class ItemBarChart;
class MeasureBar;
class RuleTableModel;
class ScatterPlot;

class ExplorerWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit ExplorerWindow(QWidget* parent = nullptr);
  ~ExplorerWindow() override;

  /// Shows the rules of a log given as bytes.
  void LoadBytes(SharedBytes log);
  void LoadText(std::string bytes) { LoadBytes(SharedBytes::Own(std::move(bytes))); }
  /// Reads the rule file at path on the worker and shows its rules; a file that cannot be read
  /// or is in no rule format is reported and the rules shown stay.
  void OpenFile(const QString& path);
  /// Reads the rule file at path on the worker and compares the rules shown with its rules; a
  /// file that cannot be read is reported and the view stays as it is.
  void CompareWith(const QString& path);
  /// Shows the rules of the old file again.
  void EndComparison();
  bool IsComparing() const { return comparison_ != nullptr; }
  /// Answers "Open…" and "Compare with…".
  void SetOpenDialog(std::function<QString(QWidget*)> ask) { ask_open_ = std::move(ask); }
  void SetExportDialog(std::unique_ptr<ExportDialog> dialog) { export_dialog_ = std::move(dialog); }

  /// True until the view of the newest request, or a running export, has reported back.
  bool IsBusy() const;
  /// The filter bar's and the header's settings as a request.
  rules::RuleQuery CurrentRequest() const;

  RuleTableModel* model() const { return model_; }
  DiffTableModel* diff_model() const { return diff_model_; }
  QTableView* table() const;
  ScatterPlot* scatter() const;
  ItemBarChart* items() const;
  MeasureBar* measure_bar() const { return measure_bar_; }
  const rules::RuleTable* rule_table() const { return table_.get(); }

 signals:
  /// A new view is on screen: table, plots and count show it.
  void viewShown();
  /// An export ended; error is empty when the file was written.
  void exportEnded(const QString& path, const QString& error);
  /// A log file could not be read (after its error report).
  void openFailed(const QString& message);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  /// What only the worker thread touches: the table being filtered and its view builder.
  struct WorkerState {
    std::shared_ptr<rules::RuleTable> table;
    std::unique_ptr<ViewBuilder> builder;
  };
  /// A column to sort by and its direction.
  struct SortState {
    std::optional<int> column;
    Qt::SortOrder order = Qt::DescendingOrder;
  };
  /// What a parse found besides the table.
  struct ParseResult {
    std::optional<std::int64_t> instances;
    rules::SizeFrom size_from = rules::SizeFrom::None;
    std::int64_t implied_by = 0;  ///< rules that bound an implied size
    std::size_t bad_lines = 0;
    QStringList bad_line_list;  ///< "line N: text (why)" of the first of them
    rules::InputFormat format = rules::InputFormat::Miner;
  };

  /// Reads log on the worker; file_name, empty for the input pane's bytes, goes into the title.
  void Load(SharedBytes log, const QString& file_name);
  /// "rules.csv — arules — Rule explorer — Quorvel"
  void ShowTitle(const QString& file_name, rules::InputFormat format);
  void SetUpTable();
  void ConnectFilterBar();
  void ScheduleView();
  void RequestView();
  /// Posts a view of request to the worker; only the newest request's view is shown.
  void PostView(const rules::RuleQuery& request);
  /// Queues a job that sorts the table by each column ahead of a header click.
  void PrepareOrders();
  void ShowParsed(const ParseResult& parsed);
  void ShowView(std::uint64_t request, const JobOutcome& outcome,
                std::shared_ptr<rules::RuleTable> table, std::shared_ptr<const RuleView> view);
  void ShowStatus(const QString& text);
  /// The table's model, header and column widths for the rules or for the comparison.
  void SetTableModel(QAbstractTableModel* model);
  void FitColumns();
  SortState& CurrentSort() { return comparison_ ? diff_sort_ : plain_sort_; }
  // The comparison.
  void AskCompare();
  void StartComparison(std::shared_ptr<const Comparison> comparison, const QString& new_name,
                       QStringList new_bad_line_list);
  /// Switches the filter bar, the buttons and the caption between the two modes.
  void ShowMode();
  /// Back to the rules of the old file, without asking for their view.
  void LeaveComparison();
  /// The status boxes, the item filters, the header's order and the top N as a request.
  DiffQuery CurrentDiffRequest() const;
  void PostDiffView(const DiffQuery& request);
  /// Reports a failed job's message (the status line cleared); false for any other outcome.
  bool ReportedFailure(const JobOutcome& outcome);
  void ShowDiffView(std::uint64_t request, const JobOutcome& outcome,
                    std::shared_ptr<const DiffView> view);
  void ExportComparison(const ExportTarget& target);
  QString DescribeRecord(const rules::DiffRecord& record) const;
  /// "N = 1,000, implied by 4,213 rules": the shown view's dataset size and where it came from.
  void ShowDatasetSize();
  void UpdateProgress();
  void UpdateHighlights();
  void ShowPointTip(qint64 position, QPoint global_pos);
  void SelectPoint(qint64 position);
  void AddHaveItem(const QString& item);
  void SortBy(int column, Qt::SortOrder order);
  void Export();
  void AskOpen();
  /// Whether a filter of the bar is set (the dataset size is no filter).
  bool FiltersOn() const;
  /// Empties the filter bar; the dataset size stays.
  void ClearFilters();
  QString DescribeRule(rules::Row row) const;
  /// The rules of one file, e.g. "a.rules" (the input pane's have no name).
  QString RulesName(const QString& file_name) const;

  std::unique_ptr<::Ui::ExplorerWindow> ui_;
  RuleTableModel* model_;
  DiffTableModel* diff_model_;
  QTimer* debounce_;
  QLabel* lbl_count_;
  QLabel* lbl_size_;
  MeasureBar* measure_bar_;
  QLabel* lbl_filters_;
  QLabel* lbl_bad_lines_;      ///< a link that lists the lines not read as rules
  QStringList bad_line_list_;  ///< "filters on · Clear", while the filters hide rules
  QProgressBar* progress_;
  std::unique_ptr<ExportDialog> export_dialog_;
  std::function<QString(QWidget*)> ask_open_;  ///< the file to open; empty when cancelled
  int opening_ = 0;                            ///< files being read

  /// The shown view's table. This thread reads its columns and items, which never change; its
  /// dataset size belongs to the worker.
  std::shared_ptr<rules::RuleTable> table_;
  std::shared_ptr<const RuleView> view_;
  SortState plain_sort_;
  SortState diff_sort_;
  QString file_name_;  ///< of the rules shown, empty for the input pane's
  /// The comparison shown, and its view; null while the rules of one file are shown.
  std::shared_ptr<const Comparison> comparison_;
  std::shared_ptr<const DiffView> diff_view_;
  QString new_file_name_;
  QStringList new_bad_line_list_;
  int comparing_ = 0;  ///< files being read to compare
  std::size_t bad_lines_ = 0;
  ParseResult parsed_size_;      ///< the log's own dataset size, for the status bar
  bool loaded_ = false;          ///< a log was given
  std::uint64_t requested_ = 0;  ///< serial of the newest view request
  std::uint64_t answered_ = 0;   ///< serial of the request whose view was shown last
  int exports_ = 0;              ///< exports under way
  std::shared_ptr<WorkerState> state_ = std::make_shared<WorkerState>();
  Worker worker_;  ///< last: joined before the members its jobs report to go
};

}  // namespace quorvel::ui
