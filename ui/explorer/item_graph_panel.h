#pragma once

// The explorer's "Item graph" tab: the graph of the rules shown (ItemGraphView) under its
// controls, the number of edges and the measure that colours them. The worker counts the item
// pairs of the view's rules and lays the graph out whenever a new view is shown or a control
// changes, while the tab is on screen (a hidden tab catches up when it is shown). A click on a
// node asks for its item among the items to have; a click on an edge picks the rules behind it.

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "explorer_jobs.h"
#include "item_graph_model.h"
#include "rule_query.h"
#include "rule_table.h"
#include "rule_view.h"

namespace Ui {
class ItemGraphPanel;
}

namespace quorvel::ui {

class ItemGraphView;

class ItemGraphPanel : public QWidget {
  Q_OBJECT

 public:
  explicit ItemGraphPanel(ExplorerJobs& jobs, QWidget* parent = nullptr);
  ~ItemGraphPanel() override;

  /// The rules to draw: the view shown of table, and the request it answers (for the dataset
  /// size and the measures it reads).
  void SetView(std::shared_ptr<rules::RuleTable> table, std::shared_ptr<const RuleView> view,
               const rules::RuleQuery& query);
  GraphSettings Settings() const;
  ItemGraphView* view() const;

 signals:
  /// A node was clicked: its item.
  void itemClicked(const QString& item);
  /// An edge was clicked: the rules behind it (in table order) and a label naming it.
  void rulesPicked(const QString& label, std::vector<rules::Row> rows);
  /// A new graph is on screen.
  void graphShown();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  /// Posts the graph of the current view and settings when the tab is on screen and the graph
  /// shown is of older ones.
  void Request();
  void Show(std::shared_ptr<const ItemGraph> graph);
  void PickEdge(std::size_t edge);

  std::unique_ptr<::Ui::ItemGraphPanel> ui_;
  ExplorerJobs& jobs_;
  std::shared_ptr<rules::RuleTable> table_;
  std::shared_ptr<const RuleView> view_;
  rules::RuleQuery query_;
  bool stale_ = false;  ///< the view or the settings changed since the last request
};

}  // namespace quorvel::ui
