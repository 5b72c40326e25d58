#pragma once

// The explorer's second filter row and the plot's choices: a bound on any measure, "Significant
// only" with its level and adjustment (on the holdout when held-out data is counted), the scatter's
// axes and colour, the measures shown as columns ("Columns…", remembered in QSettings) and the chip
// of a region dragged on the scatter. It only edits a RuleQuery and a ViewShape; the window's
// worker computes what they ask for.

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "rule_query.h"
#include "rule_view.h"

namespace Ui {
class MeasureBar;
}

namespace quorvel::ui {

/// A rectangle of the scatter plot in its axes' values.
struct PlotRegion {
  rules::Key x = rules::Key::Support;
  rules::Key y = rules::Key::Conf;
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};

class MeasureBar : public QWidget {
  Q_OBJECT

 public:
  explicit MeasureBar(QWidget* parent = nullptr);
  ~MeasureBar() override;

  /// Adds the bound, the significance and the region to query.
  void Apply(rules::RuleQuery& query) const;
  ViewShape Shape() const;

  /// Clears the bound, "Significant only" and the region.
  void ClearFilters();

  /// Keeps only the rules inside region; the chip shows it until it is removed.
  void SetRegion(const PlotRegion& region);
  void ClearRegion();
  const std::optional<PlotRegion>& Region() const { return region_; }

  /// Keeps only rows (in table order), the rules behind a mark of a plot that label names; the
  /// chip shows it until it is removed. The rows belong to the table shown: new rules drop them.
  void SetPicked(const QString& label, std::vector<rules::Row> rows);
  void ClearPicked();
  const std::optional<std::vector<rules::Row>>& Picked() const { return picked_; }

  /// The measures shown as columns; remembered for the next window.
  void SetColumns(std::vector<rules::Key> columns);
  const std::vector<rules::Key>& Columns() const { return columns_; }

  /// Asks which measures to show as columns (a ColumnsDialog); replaced in tests.
  void ChooseColumns();

  /// Whether the rules have held-out counts: their keys join the bound's and the plot's
  /// choices and the columns, and "on the holdout" tests the held-out p-values.
  void SetHoldout(bool holdout);
  bool HasHoldout() const { return holdout_; }

 signals:
  /// Something that changes the view was edited.
  void changed();

 private:
  std::unique_ptr<::Ui::MeasureBar> ui_;
  std::vector<rules::Key> columns_;
  std::optional<PlotRegion> region_;
  std::optional<std::vector<rules::Row>> picked_;
  bool holdout_ = false;
};

}  // namespace quorvel::ui
