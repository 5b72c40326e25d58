#pragma once

#include <qcustomplot.h>

#include <QStringList>
#include <memory>

#include "rule_table.h"
#include "rule_view.h"

namespace quorvel::ui {

/// The items most frequent in a RuleView, one row per item, most frequent on top, with the rules
/// that hold it on the premise side and on the consequence side as two bars side by side. As
/// many of the items are shown as the chart's height holds without their names touching.
/// Clicking a bar reports its item.
class ItemBarChart : public QCustomPlot {
  Q_OBJECT

 public:
  explicit ItemBarChart(QWidget* parent = nullptr);

  void SetView(const rules::RuleTable& table, const RuleView& view);
  /// Shows bars, in their order.
  void SetItems(const std::vector<ItemBar>& bars);
  /// Every item given, the ones shown first.
  const QStringList& items() const { return items_; }
  /// How many of the items are shown.
  int ShownRows() const { return shown_; }
  /// The item whose bars are at pos (widget coordinates), if any.
  std::optional<QString> ItemAt(const QPointF& pos) const;

 signals:
  void itemClicked(const QString& item);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  /// The rows whose names fit the axes' height, one above the other.
  int FittingRows() const;
  /// Shows the first FittingRows bars.
  void ShowRows();

  QCPBars* premise_;
  QCPBars* consequence_;
  std::vector<ItemBar> bars_;
  QStringList items_;  ///< by bar key - 1
  int shown_ = 0;
  QSize shown_for_;  ///< the size of the axes the rows were fitted to
};

}  // namespace quorvel::ui
