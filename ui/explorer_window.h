#pragma once

// The rule explorer: the rules of the input pane as a sortable table, a scatter plot of support
// against confidence coloured by lift and a bar chart of the most frequent items, under a filter
// bar. Reading the pane, parsing, filtering, sorting and exporting run on a worker thread; the
// window only shows their results, so it stays responsive with a million rules.
//
//   DocumentReader   the pane's text as bytes, in slices from the event loop
//   BackgroundWorker parse (ParseRuleLog) and views (ViewBuilder) one after another
//   RuleTableModel   the table over the view's rows; ScatterPlot, ItemBarChart the plots
//
// Every request carries a generation number; a result of an older generation than the newest
// request is dropped, and a job that sees a newer request waiting stops early.

#include <QMainWindow>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "background_worker.h"
#include "export_dialog.h"
#include "rule_table.h"
#include "rule_view.h"

namespace Ui {
class ExplorerWindow;
}

class QLabel;
class QLineEdit;
class QProgressBar;
class QTableView;
class QTextDocument;
class QTimer;

namespace quorvel::ui {

class DocumentReader;
class ItemBarChart;
class RuleTableModel;
class ScatterPlot;

class ExplorerWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit ExplorerWindow(QWidget* parent = nullptr);
  ~ExplorerWindow() override;

  /// Reads the rules of document anew and shows them.
  void Load(const QTextDocument* document);
  /// Shows the rules of a log given as bytes.
  void LoadText(std::string bytes);
  void SetExportDialog(std::unique_ptr<ExportDialog> dialog) { export_dialog_ = std::move(dialog); }

  /// True while the pane is read or a job of the worker has not reported back.
  bool IsBusy() const;
  /// The filter bar's and the header's settings as a request.
  rules::RuleQuery CurrentRequest() const;

  RuleTableModel* model() const { return model_; }
  QTableView* table() const;
  ScatterPlot* scatter() const;
  ItemBarChart* items() const;
  const rules::RuleTable* rule_table() const { return table_.get(); }

 signals:
  /// A new view is on screen: table, plots and count show it.
  void viewShown();
  /// An export ended; error is empty when the file was written.
  void exportEnded(const QString& path, const QString& error);

 private:
  /// What only the worker thread touches: the table being filtered and its view builder.
  struct WorkerState {
    std::shared_ptr<rules::RuleTable> table;
    std::unique_ptr<ViewBuilder> builder;
    std::string text;  ///< the log's bytes until the parse
  };

  void SetUpTable();
  void ConnectFilterBar();
  void ScheduleView();
  void RequestView();
  /// A new request: results of earlier ones will be dropped.
  quint64 NextGeneration();
  /// Parses the text the worker collected and shows its view.
  void Parse();
  void JobEnded();
  /// Runs on the worker: builds the view of request and hands it to ShowView.
  void BuildAndShow(quint64 generation, const rules::RuleQuery& request, WorkerState& state,
                    const std::atomic<quint64>& latest);
  /// Queues jobs that sort the table by each column ahead of a header click.
  void PrepareOrders(quint64 generation, const std::shared_ptr<WorkerState>& state,
                     const std::shared_ptr<std::atomic<quint64>>& latest);
  void ShowParsed(quint64 generation, std::optional<std::int64_t> instances, std::size_t bad_lines);
  void ShowView(quint64 generation, std::shared_ptr<rules::RuleTable> table,
                std::shared_ptr<const RuleView> view);
  void ShowStatus(const QString& text);
  void ShowProgress();
  void UpdateHighlights();
  void ShowPointTip(qint64 position, QPoint global_pos);
  void SelectPoint(qint64 position);
  void AddHaveItem(const QString& item);
  void SortBy(int column, Qt::SortOrder order);
  void Export();
  QString DescribeRule(rules::Row row) const;

  std::unique_ptr<::Ui::ExplorerWindow> ui_;
  RuleTableModel* model_;
  DocumentReader* reader_;
  QTimer* debounce_;
  QTimer* progress_timer_;
  QLabel* lbl_count_;
  QProgressBar* progress_;
  std::unique_ptr<ExportDialog> export_dialog_;

  /// The shown view's table. This thread reads its columns and items, which never change; its
  /// dataset size belongs to the worker.
  std::shared_ptr<rules::RuleTable> table_;
  std::shared_ptr<const RuleView> view_;
  std::optional<int> sort_column_;
  Qt::SortOrder sort_order_ = Qt::DescendingOrder;
  std::size_t bad_lines_ = 0;
  quint64 generation_ = 0;
  int pending_jobs_ = 0;
  std::shared_ptr<std::atomic<quint64>> latest_ = std::make_shared<std::atomic<quint64>>(0);
  std::shared_ptr<WorkerState> state_ = std::make_shared<WorkerState>();
  BackgroundWorker worker_;  ///< last: joined before the members its jobs report to go
};

}  // namespace quorvel::ui
