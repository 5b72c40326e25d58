#pragma once

// The explorer's "Grouped matrix" tab: the number of groups and columns, what the matrix holds,
// and the matrix of the rules the browser shows (GroupedMatrixView). The matrix is made on the
// worker, only while the tab is shown (else once it is), and again whenever the view or the
// numbers change. A click on a balloon asks for the table to show that cell's rules.

#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "explorer_jobs.h"
#include "grouped_matrix_model.h"
#include "grouped_matrix_view.h"
#include "rule_table.h"
#include "rule_view.h"

namespace Ui {
class GroupedMatrixPane;
}

class QTimer;

namespace quorvel::ui {

class GroupedMatrixPane : public QWidget {
  Q_OBJECT

 public:
  explicit GroupedMatrixPane(ExplorerJobs& jobs, QWidget* parent = nullptr);
  ~GroupedMatrixPane() override;

  /// The rules to group: a view of table as the table shows it whole. The table shows the whole
  /// view from now on.
  void SetSource(std::shared_ptr<rules::RuleTable> table, std::shared_ptr<const RuleView> view);
  /// A new view is coming: a matrix still being made for the old one is dropped.
  void Outdate();
  /// The groups and columns asked for.
  rules::GroupingOptions Options() const;

  GroupedMatrixView* view() const;
  /// True while a matrix is being made or waits for its view.
  bool IsBusy() const { return busy_; }

 signals:
  /// A cell was clicked: the table is to show the rules at positions of source.
  void rulesChosen(std::shared_ptr<const quorvel::ui::RuleView> source,
                   std::vector<std::uint32_t> positions);
  /// "Show all": the table is to show the whole view again.
  void allRulesAsked();
  /// A new matrix is on screen.
  void matrixShown();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  /// Posts the matrix of the source, if it is not shown yet and the pane is visible.
  void Regroup();
  void ShowMatrix(std::shared_ptr<const GroupedMatrix> matrix);
  void ChooseCell(const MatrixRow& row, int column);
  void ShowChosen(const QString& text);

  ExplorerJobs& jobs_;
  std::unique_ptr<::Ui::GroupedMatrixPane> ui_;
  QTimer* settle_;  ///< waits for the spin boxes to come to rest
  std::shared_ptr<rules::RuleTable> table_;
  std::shared_ptr<const RuleView> source_;   ///< the view to group
  std::shared_ptr<const RuleView> grouped_;  ///< the view of the matrix shown
  rules::GroupingOptions grouped_options_;   ///< its groups and columns
  bool busy_ = false;
};

}  // namespace quorvel::ui
