#include "item_bar_chart.h"

#include <cmath>

namespace quorvel::ui {

namespace {

constexpr int kLabelWidth = 150;  ///< pixels for an item's name beside its bars

QCPBars* NewBars(QCPAxis* key_axis, QCPAxis* value_axis, const QString& name, QColor color) {
  auto* bars = new QCPBars(key_axis, value_axis);
  bars->setName(name);
  bars->setWidth(0.4);
  bars->setPen(Qt::NoPen);
  bars->setBrush(color);
  return bars;
}

}  // namespace

ItemBarChart::ItemBarChart(QWidget* parent) : QCustomPlot(parent) {
  // Items run down the vertical axis, so their names read horizontally.
  premise_ = NewBars(yAxis, xAxis, tr("premise"), QColor(0x3b, 0x52, 0x8b));
  consequence_ = NewBars(yAxis, xAxis, tr("consequence"), QColor(0xe0, 0x8a, 0x10));
  auto* group = new QCPBarsGroup(this);
  group->setSpacingType(QCPBarsGroup::stAbsolute);
  group->setSpacing(0);
  premise_->setBarsGroup(group);
  consequence_->setBarsGroup(group);
  yAxis->setRangeReversed(true);
  yAxis->setTickLength(0, 0);
  yAxis->grid()->setVisible(false);
  // Thirty names one above the other: a font small enough that they do not overlap.
  QFont labels = font();
  labels.setPixelSize(9);
  yAxis->setTickLabelFont(labels);
  legend->setFont(labels);
  xAxis->setLabel(tr("rules"));
  legend->setVisible(true);
  // The legend gets a row of its own above the bars, so that it covers none of them.
  axisRect()->insetLayout()->take(legend);
  plotLayout()->insertRow(0);
  plotLayout()->addElement(0, 0, legend);
  legend->setFillOrder(QCPLegend::foColumnsFirst);
  plotLayout()->setRowStretchFactor(0, 0.001);
}

void ItemBarChart::SetView(const rules::RuleTable& table, const RuleView& view) {
  std::vector<ItemBar> bars;
  bars.reserve(view.top_items.size());
  for (const rules::ItemCount& count : view.top_items) {
    bars.push_back(
        {std::string(table.ItemName(count.item)), count.premise, count.consequence, count.rules});
  }
  SetItems(bars);
}

void ItemBarChart::SetItems(const std::vector<ItemBar>& bars) {
  items_.clear();
  QVector<double> keys, premise, consequence;
  QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
  double most = 1;
  for (const ItemBar& bar : bars) {
    items_ << QString::fromStdString(bar.name);
    const double key = static_cast<double>(items_.size());
    keys << key;
    premise << static_cast<double>(bar.premise);
    consequence << static_cast<double>(bar.consequence);
    // Long names are cut in the middle so that the bars keep their room; the tooltip of the
    // table and the have filter use the whole name.
    ticker->addTick(key, QFontMetrics(yAxis->tickLabelFont())
                             .elidedText(items_.back(), Qt::ElideMiddle, kLabelWidth));
    most = std::max({most, premise.back(), consequence.back()});
  }
  premise_->setData(keys, premise, true);
  consequence_->setData(keys, consequence, true);
  yAxis->setTicker(ticker);
  yAxis->setRange(0.4, std::max<double>(items_.size(), 1) + 0.6);
  xAxis->setRange(0, most * 1.05);
  replot(QCustomPlot::rpQueuedReplot);
}

std::optional<QString> ItemBarChart::ItemAt(const QPointF& pos) const {
  if (!axisRect()->rect().contains(pos.toPoint())) return std::nullopt;
  const double key = yAxis->pixelToCoord(pos.y());
  const long index = std::lround(key) - 1;
  if (index < 0 || index >= items_.size() || std::abs(key - std::round(key)) > 0.45)
    return std::nullopt;
  return items_[static_cast<qsizetype>(index)];
}

void ItemBarChart::mouseReleaseEvent(QMouseEvent* event) {
  QCustomPlot::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  if (const auto item = ItemAt(event->position())) emit itemClicked(*item);
}

}  // namespace quorvel::ui
