#include "item_bar_chart.h"

#include <algorithm>
#include <cmath>

#include "fitting_ticker.h"

namespace quorvel::ui {

namespace {

constexpr int kLabelWidth = 150;  ///< the most pixels for an item's name beside its bars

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
  QFont labels = font();
  labels.setPointSizeF(labels.pointSizeF() * 0.9);
  yAxis->setTickLabelFont(labels);
  legend->setFont(labels);
  xAxis->setLabel(tr("rules"));
  FitTicks(this, {xAxis});
  // The legend stands in the bottom right corner, by the shortest bars: it takes no width of
  // its own, so a narrow chart does not cut it off.
  legend->setVisible(true);
  legend->setBrush(QColor(255, 255, 255, 220));
  legend->setIconSize(12, 8);
  legend->setMargins(QMargins(4, 2, 4, 2));
  legend->setRowSpacing(0);
  axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignRight);
  // The rows shown follow the height of the axes, known once they are laid out.
  connect(this, &QCustomPlot::afterLayout, this, [this] {
    if (FittingRows() != shown_ || axisRect()->size() != shown_for_) ShowRows();
  });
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
  bars_ = bars;
  items_.clear();
  for (const ItemBar& bar : bars_) items_ << QString::fromStdString(bar.name);
  ShowRows();
}

int ItemBarChart::FittingRows() const {
  const int total = static_cast<int>(bars_.size());
  const int height = axisRect()->height();
  // Not laid out yet: every row, until the layout says how many fit.
  if (height <= 0) return total;
  const int pitch = QFontMetrics(yAxis->tickLabelFont()).height() + 2;
  return std::clamp(height / pitch, std::min(total, 1), total);
}

void ItemBarChart::ShowRows() {
  shown_ = FittingRows();
  shown_for_ = axisRect()->size();
  QVector<double> keys, premise, consequence;
  QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
  const QFontMetrics metrics(yAxis->tickLabelFont());
  const int label_width = std::min(kLabelWidth, width() / 3);
  double most = 1;
  for (int row = 0; row < shown_; ++row) {
    const ItemBar& bar = bars_[static_cast<std::size_t>(row)];
    const double key = row + 1;
    keys << key;
    premise << static_cast<double>(bar.premise);
    consequence << static_cast<double>(bar.consequence);
    // Long names are cut in the middle so that the bars keep their room; the tooltip of the
    // table and the have filter use the whole name.
    ticker->addTick(key, metrics.elidedText(items_[row], Qt::ElideMiddle, label_width));
    most = std::max({most, premise.back(), consequence.back()});
  }
  // The bars of the rows beside the legend end before it.
  const int legend_rows = legend->outerRect().height() / std::max(1, metrics.height() + 2) + 1;
  double most_beside_legend = 0;
  for (int row = std::max(0, shown_ - legend_rows); row < shown_; ++row) {
    most_beside_legend = std::max({most_beside_legend, premise[row], consequence[row]});
  }
  const int free_width = shown_for_.width() - legend->outerRect().width() - metrics.height();
  premise_->setData(keys, premise, true);
  consequence_->setData(keys, consequence, true);
  yAxis->setTicker(ticker);
  yAxis->setRange(0.4, std::max(shown_, 1) + 0.6);
  double upper = most * 1.05;
  if (free_width > shown_for_.width() / 3)
    upper = std::max(upper, most_beside_legend * shown_for_.width() / free_width);
  xAxis->setRange(0, upper);
  xAxis->setLabel(shown_ < items_.size()
                      ? tr("rules · top %1 of %2 items").arg(shown_).arg(items_.size())
                      : tr("rules"));
  replot(QCustomPlot::rpQueuedReplot);
}

std::optional<QString> ItemBarChart::ItemAt(const QPointF& pos) const {
  if (!axisRect()->rect().contains(pos.toPoint())) return std::nullopt;
  const double key = yAxis->pixelToCoord(pos.y());
  const long index = std::lround(key) - 1;
  if (index < 0 || index >= shown_ || std::abs(key - std::round(key)) > 0.45) return std::nullopt;
  return items_[static_cast<qsizetype>(index)];
}

void ItemBarChart::mouseReleaseEvent(QMouseEvent* event) {
  QCustomPlot::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  if (const auto item = ItemAt(event->position())) emit itemClicked(*item);
}

}  // namespace quorvel::ui
