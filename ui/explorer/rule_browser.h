#pragma once

// The explorer's view of one file's rules: the filter bar and the measure bar make a RuleQuery,
// the worker builds its view (ViewBuilder), and the table, the scatter plot, the item chart and
// the status bar's count, dataset size and "filters on" show it. While the user only looks, the
// worker sorts the table by each column ahead of a header click.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "explorer_jobs.h"
#include "explorer_mode.h"
#include "explorer_status.h"
#include "rule_loader.h"
#include "rule_query.h"
#include "rule_table.h"
#include "rule_view.h"

namespace Ui {
class ExplorerWindow;
}

class QMainWindow;

namespace quorvel::ui {

class MeasureBar;
class RuleTableModel;

class RuleBrowser : public ExplorerMode {
  Q_OBJECT

 public:
  /// measure_bar is the window's, under the filter bar of ui.
  RuleBrowser(QMainWindow* window, ::Ui::ExplorerWindow& ui, MeasureBar* measure_bar,
              const StatusLabels& labels, ExplorerJobs& jobs);

  QAbstractTableModel* Model() const override;
  bool SortsAscendingFirst(int column) const override;
  bool IsItemColumn(int column) const override;
  void RequestView() override;
  QString DescribePoint(qint64 position) const override;

  /// The filter bar's and the header's settings as a request.
  rules::RuleQuery CurrentRequest() const;
  /// The item tests of the filter bar: Have, Exclude, the side and the match.
  rules::RuleFilter ItemTests() const;
  /// Top N; nothing for all.
  std::optional<std::size_t> Top() const;

  /// Puts the dataset size the parse found into its field and asks for the rules' first view.
  void ShowParsed(const ParseResult& parsed);
  /// While a comparison is shown, the bounds, the dataset size, the redundancy test and the
  /// measure bar rest, and a view of the rules waits; after it, the plots show the rules again.
  void SetComparing(bool comparing);
  /// Keeps the rules inside a rectangle of the scatter plot, in the axes of the view shown.
  void SelectRegion(double x_min, double x_max, double y_min, double y_max);
  void AddHaveItem(const QString& item);
  /// Shows only the rules at positions of source (a view this browser showed) in the table and
  /// plots, until the next view of the filters.
  void ShowPart(std::shared_ptr<const RuleView> source, std::vector<std::uint32_t> positions);
  /// True while the table shows such a part of a view.
  bool ShowsPart() const { return shows_part_; }
  /// Empties the filter bar and the measure bar's filters; the dataset size stays.
  void ClearFilters();

  RuleTableModel* model() const { return model_; }
  MeasureBar* measure_bar() const { return measure_bar_; }
  /// The shown view's table. This thread reads its columns and items, which never change; its
  /// dataset size belongs to the worker.
  const std::shared_ptr<rules::RuleTable>& table() const { return table_; }
  const std::shared_ptr<const RuleView>& view() const { return view_; }

 private:
  void ConnectFilterBar();
  /// Posts a view of request to the worker.
  void PostView(const rules::RuleQuery& request);
  /// Queues a job that sorts the table by each column ahead of a header click.
  void PrepareOrders();
  void ShowView(std::shared_ptr<rules::RuleTable> table, std::shared_ptr<const RuleView> view);
  /// Marks the dataset size field when it is below a rule's count.
  void ShowTooSmall(const QString& message);
  void ShowCount();
  /// Whether a filter of the bar is set (the dataset size is no filter).
  bool FiltersOn() const;
  QString DescribeRule(rules::Row row) const;

  MeasureBar* measure_bar_;
  RuleTableModel* model_;
  bool comparing_ = false;
  bool shows_part_ = false;
  std::shared_ptr<const RuleView> whole_;  ///< the last view of the filters, whole
  ParseResult parsed_;  ///< of the rules shown: their dataset size and lines not read
  std::shared_ptr<rules::RuleTable> table_;
  std::shared_ptr<const RuleView> view_;
};

}  // namespace quorvel::ui
