#pragma once

// The rule explorer: the rules of the input pane or of a rule file in any format as a sortable
// table, a scatter plot of support against confidence coloured by lift and a bar chart of the
// most frequent items, under a filter bar. Parsing, filtering, sorting and exporting run on one
// worker thread; the window only shows their results, so it stays responsive with a million
// rules.
//
// The window owns the form and its parts and wires them together:
//   RuleLoader     reads a log's bytes or a file on the worker: format, lines not read, N
//   RuleBrowser    filter bar and measure bar -> the rules' view -> table, plots, status bar
//   DataCounter    "Data…" and "Holdout…": the rules counted again in transactions
//   RuleComparer   "Compare with…": the diff with a second file, shown in the same table
//   RuleExporter   "Export…": what the table shows, into a file
// The table, the header and the plots' hover go to the part shown (ExplorerMode): the browser,
// or the comparer while a comparison is shown.

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "data_counter.h"
#include "explorer_jobs.h"
#include "explorer_status.h"
#include "export_dialog.h"
#include "rule_query.h"
#include "rule_table.h"
#include "shared_bytes.h"

namespace Ui {
class ExplorerWindow;
}

class QAbstractTableModel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace quorvel::ui {

class DiffTableModel;
class ExplorerMode;
class GroupedMatrixPane;
class ItemBarChart;
class ItemGraphPanel;
class MeasureBar;
class RuleBrowser;
class RuleComparer;
class RuleExporter;
class RuleLoader;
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
  bool IsComparing() const;
  /// Reads the data file at path on the worker and counts the rules shown in it: their own
  /// counts (DataRole::Data) or held-out ones. A file in no data layout, or without an item of
  /// the rules, is reported and the rules shown stay.
  void CountInData(const QString& path, DataRole role);
  /// Shows the rules without that data's counts.
  void RemoveData(DataRole role);
  DataCounter* data_counter() const { return data_.get(); }
  /// Answers "Open…", "Compare with…", "Data…" and "Holdout…".
  void SetOpenDialog(std::function<QString(QWidget*)> ask) {
    ask_open_ = [ask = std::move(ask)](QWidget* parent, const QString&, const QString&) {
      return ask(parent);
    };
  }
  void SetExportDialog(std::unique_ptr<ExportDialog> dialog);

  /// True until the view of the newest request, or a running export, has reported back.
  bool IsBusy() const;
  /// The filter bar's and the header's settings as a request.
  rules::RuleQuery CurrentRequest() const;

  RuleTableModel* model() const;
  DiffTableModel* diff_model() const;
  QTableView* table() const;
  ScatterPlot* scatter() const;
  ItemBarChart* items() const;
  ItemGraphPanel* item_graph() const { return item_graph_; }
  MeasureBar* measure_bar() const { return measure_bar_; }
  GroupedMatrixPane* matrix() const { return matrix_; }
  const rules::RuleTable* rule_table() const;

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
  void SetUpStatusBar();
  void SetUpTable();
  void ConnectParts();
  void ConnectPlotsAndButtons();
  void ConnectMatrix();
  /// The part whose view the table and plots show.
  ExplorerMode& Mode() const;
  /// New rules are loaded: a comparison of the old ones ends, and their first view follows.
  void ShowLoaded();
  /// Switches the table, the filter bar, the buttons and the caption between the two modes.
  void ShowMode();
  /// The table's model, header and column widths for the mode shown.
  void SetTableModel(QAbstractTableModel* model);
  void FitColumns();
  void ClickHeader(int column);
  void SortBy(int column, Qt::SortOrder order);
  void ScheduleView();
  void RequestView();
  void UpdateProgress();
  void UpdateHighlights();
  void ShowPointTip(qint64 position, QPoint global_pos);
  void SelectPoint(qint64 position);
  void ClearFilters();
  void ShowBadLines();
  void Export();
  void AskOpen();
  void AskCompare();
  void AskData(DataRole role);
  void SetUpDataButtons();
  /// "Data…" and "Holdout…" for the rules of one file; their "Remove" once they are counted.
  void UpdateDataButtons();
  /// The data counted: the table with their counts is on its way; its first view follows.
  void ShowCounted(const ParseResult& parsed);

  std::unique_ptr<::Ui::ExplorerWindow> ui_;
  QTimer* debounce_;
  StatusLabels labels_;
  MeasureBar* measure_bar_;
  GroupedMatrixPane* matrix_ = nullptr;
  ItemGraphPanel* item_graph_ = nullptr;
  QProgressBar* progress_;
  QPushButton* cancel_;  ///< stops the counting of data
  /// The file to open, asked under a title with a file type filter; empty when cancelled.
  std::function<QString(QWidget*, const QString&, const QString&)> ask_open_;
  std::unique_ptr<RuleLoader> loader_;
  std::unique_ptr<RuleBrowser> browser_;
  std::unique_ptr<RuleComparer> comparer_;
  std::unique_ptr<DataCounter> data_;
  std::unique_ptr<RuleExporter> exporter_;
  ExplorerJobs jobs_;  ///< last: its worker is joined before the parts its jobs report to go
};

}  // namespace quorvel::ui
