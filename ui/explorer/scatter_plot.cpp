#include "scatter_plot.h"

#include <QToolTip>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <limits>

#include "explorer_status.h"
#include "fitting_ticker.h"

namespace quorvel::ui {

namespace {

constexpr int kHoverRadius = 6;  ///< pixels around the mouse searched for a point

QCPColorGradient LiftGradient() {
  QCPColorGradient gradient;
  gradient.setColorStopAt(0.0, QColor(0x44, 0x01, 0x54));
  gradient.setColorStopAt(0.25, QColor(0x3b, 0x52, 0x8b));
  gradient.setColorStopAt(0.5, QColor(0x21, 0x91, 0x8c));
  gradient.setColorStopAt(0.75, QColor(0x5e, 0xc9, 0x62));
  gradient.setColorStopAt(1.0, QColor(0xe0, 0xc0, 0x10));
  return gradient;
}

/// Views up to this many points are drawn at once, larger ones on a pool thread.
constexpr std::size_t kPointsDrawnAtOnce = 100'000;
/// More rings than this are not drawn: the points under them would be covered.
constexpr std::size_t kMostRings = 20'000;
/// A colour range wider than this factor is ticked at powers of ten.
constexpr double kDecadesForPowerTicks = 100;

/// Shows data on axis with a small margin. Points that share one value (every confidence 1,
/// say) get a narrow band around it rather than the axis's earlier width, which would show
/// values no rule has.
void FitAxis(QCPAxis* axis, const QCPRange& data, int edge_pixels) {
  double pad = data.size() > 0 ? data.size() * 0.04 : std::max(std::abs(data.lower), 1.0) * 0.05;
  // Room for the discs of points that stand for many rules: pad pixels of an axis of length
  // pixels show size + 2 pad.
  const int length = axis->orientation() == Qt::Horizontal ? axis->axisRect()->width()
                                                           : axis->axisRect()->height();
  if (edge_pixels > 0 && data.size() > 0 && length > 4 * edge_pixels) {
    pad = std::max(pad, edge_pixels * data.size() / (length - 2.0 * edge_pixels));
  }
  axis->setRange(data.lower - pad, data.upper + pad);
}

}  // namespace

std::vector<std::uint32_t> StackSamples(std::uint32_t most) {
  if (most <= 1) return {};
  if (most < 10) return {1, most};
  // A round number near the middle of the logarithmic scale: 1, 100, 20,000 for 20,000.
  const double middle = std::sqrt(static_cast<double>(most));
  const double power = std::pow(10.0, std::floor(std::log10(middle)));
  const auto round = static_cast<std::uint32_t>(std::lround(middle / power) * power);
  if (round <= 1 || round >= most) return {1, most};
  return {1, round, most};
}

/// The plottable that shows the points of a view under the plot's axes as one raster. A small
/// view is drawn at once; for a large one it asks the plot for a raster made on a pool thread and
/// meanwhile shows the last raster moved and scaled to the new axes, so that zooming and panning
/// stay fluid.
class RulePoints : public QCPAbstractPlottable {
 public:
  RulePoints(ScatterPlot* plot, QCPAxis* key_axis, QCPAxis* value_axis)
      : QCPAbstractPlottable(key_axis, value_axis), plot_(plot) {
    setSelectable(QCP::stNone);
    QCPColorGradient gradient = LiftGradient();
    for (int i = 0; i < 256; ++i) colours_[i] = gradient.color(i / 255.0, QCPRange(0, 1));
  }

  void SetView(std::shared_ptr<const RuleView> view) {
    view_ = std::move(view);
    highlighted_.clear();
    lift_range_ = view_->colour_range.found
                      ? QCPRange(view_->colour_range.lower, view_->colour_range.upper)
                      : QCPRange(0, 1);
    if (lift_range_.size() <= 0)
      lift_range_ = QCPRange(lift_range_.lower - 0.5, lift_range_.upper + 0.5);
    // Lifts are ratios, most near 1 and a few far above: a logarithmic scale spreads them.
    log_scale_ = lift_range_.lower > 0;
    // Named colours keep theirs whichever of them the view holds.
    if (!view_->colour_names.empty()) {
      lift_range_ = QCPRange(0, std::max<double>(1, view_->colour_names.size() - 1));
      log_scale_ = false;
    }
  }
  bool LogScale() const { return log_scale_; }
  const RuleView* view() const { return view_.get(); }
  QCPRange LiftRange() const { return lift_range_; }
  void SetHighlighted(std::vector<std::uint32_t> positions) { highlighted_ = std::move(positions); }
  const std::vector<std::uint32_t>& Highlighted() const { return highlighted_; }
  const ColourTable& colours() const { return colours_; }

  /// Takes a raster made elsewhere; true when it is the one the axes ask for now.
  bool SetRaster(PointRaster raster) {
    raster_ = std::move(raster);
    return raster_->request == Request(clipRect());
  }

  std::optional<std::size_t> PointAt(const QPoint& pos) const {
    if (!raster_ || !(raster_->request == Request(clipRect()))) return std::nullopt;
    const QPoint p = pos - clipRect().topLeft();
    const int w = raster_->request.size.width(), h = raster_->request.size.height();
    std::optional<std::size_t> best;
    int best_distance = std::numeric_limits<int>::max();
    for (int dy = -kHoverRadius; dy <= kHoverRadius; ++dy) {
      for (int dx = -kHoverRadius; dx <= kHoverRadius; ++dx) {
        const int x = p.x() + dx, y = p.y() + dy;
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        const std::int32_t owner = raster_->owners[static_cast<std::size_t>(y) * w + x];
        const int distance = dx * dx + dy * dy;
        if (owner >= 0 && distance < best_distance) {
          best_distance = distance;
          best = static_cast<std::size_t>(owner);
        }
      }
    }
    return best;
  }

  // The points are drawn only; the plot finds them through PointAt, not through selection.
  double selectTest(const QPointF&, bool, QVariant*) const override { return -1; }

  QCPRange getKeyRange(bool& found, QCP::SignDomain) const override {
    return Range(view_ ? &view_->x_range : nullptr, found);
  }
  QCPRange getValueRange(bool& found, QCP::SignDomain, const QCPRange&) const override {
    return Range(view_ ? &view_->y_range : nullptr, found);
  }

  /// The raster the axes ask for now, over rect.
  RasterRequest Request(const QRect& rect) const {
    RasterRequest request;
    request.view = view_;
    request.size = rect.size();
    // Linear axes: pixel = offset + coordinate * scale, read off the axes once.
    const double x0 = keyAxis()->coordToPixel(0), y0 = valueAxis()->coordToPixel(0);
    request.x_scale = keyAxis()->coordToPixel(1) - x0;
    request.y_scale = valueAxis()->coordToPixel(1) - y0;
    request.x_offset = x0 - rect.left();
    request.y_offset = y0 - rect.top();
    request.lift_lower = lift_range_.lower;
    request.lift_upper = lift_range_.upper;
    request.log_scale = log_scale_;
    return request;
  }

 protected:
  void draw(QCPPainter* painter) override {
    const QRect rect = clipRect();
    if (!view_ || rect.isEmpty()) return;
    const RasterRequest request = Request(rect);
    if (!raster_ || !(raster_->request == request)) {
      if (view_->x.size() <= kPointsDrawnAtOnce) {
        raster_ = RasterizePoints(request, colours_);
      } else {
        plot_->RequestRaster(request);
      }
    }
    if (raster_ && raster_->request.view == view_) {
      const RasterRequest& made = raster_->request;
      if (made == request) {
        painter->drawImage(rect.topLeft(), raster_->image);
      } else {
        // The last raster where its points lie under the axes now: pixel p of it shows the
        // coordinate (p - offset) / scale, which now lands at offset' + scale' * coordinate.
        const auto map = [](double p, double o, double s, double o2, double s2) {
          return o2 + s2 * (p - o) / s;
        };
        const QRectF target(
            QPointF(map(0, made.x_offset, made.x_scale, request.x_offset, request.x_scale),
                    map(0, made.y_offset, made.y_scale, request.y_offset, request.y_scale)),
            QPointF(map(made.size.width(), made.x_offset, made.x_scale, request.x_offset,
                        request.x_scale),
                    map(made.size.height(), made.y_offset, made.y_scale, request.y_offset,
                        request.y_scale)));
        painter->save();
        painter->setClipRect(rect);
        painter->drawImage(target.translated(rect.topLeft()), raster_->image);
        painter->restore();
      }
    }
    DrawHighlights(painter, request, rect);
    DrawStackSizes(painter, rect);
  }

  void drawLegendIcon(QCPPainter*, const QRectF&) const override {}

 private:
  static QCPRange Range(const RuleView::Range* range, bool& found) {
    found = range && range->found;
    return found ? QCPRange(range->lower, range->upper) : QCPRange();
  }

  /// A red square ring around each highlighted point (around the disc of a point that stands
  /// for several rules).
  void DrawHighlights(QCPPainter* painter, const RasterRequest& request, const QRect& rect) const {
    if (highlighted_.empty() || highlighted_.size() > kMostRings) return;
    const std::size_t n = view_->x.size();
    const bool stacks = view_->stacked.size() == n;
    painter->save();
    painter->setClipRect(rect);
    painter->setPen(QPen(QColor(0xd0, 0x10, 0x10), 1));
    painter->setBrush(Qt::NoBrush);
    painter->setAntialiasing(false);
    for (const std::uint32_t i : highlighted_) {
      // A point without a value, or at an infinite one, is not drawn: nor is its ring.
      if (i >= view_->x.size() || !std::isfinite(view_->x[i]) || !std::isfinite(view_->y[i]))
        continue;
      const int cx =
          rect.left() + static_cast<int>(request.x_offset + request.x_scale * view_->x[i]);
      const int cy =
          rect.top() + static_cast<int>(request.y_offset + request.y_scale * view_->y[i]);
      const int r =
          (stacks && view_->stacked[i] > 1 ? StackRadius(view_->stacked[i], view_->most_stacked, n)
                                           : DotRadius(n)) +
          2;
      painter->drawRect(QRect(cx - r, cy - r, 2 * r, 2 * r));
    }
    painter->restore();
  }

  /// A key in the bottom right corner: the sizes of a point that stands for one rule, for the
  /// most rules at one point, and for a number between.
  void DrawStackSizes(QCPPainter* painter, const QRect& rect) const {
    const std::vector<std::uint32_t> samples = StackSamples(view_->most_stacked);
    if (view_->stacked.empty() || samples.size() < 2) return;
    const QFontMetrics metrics(plot_->font());
    const QString title = QObject::tr("rules on a point");
    const int pad = metrics.height() / 3;
    const int diameter = 2 * kMostStackRadius + 1;
    std::vector<QString> labels;
    int column = diameter;
    for (const std::uint32_t rules : samples) {
      labels.push_back(Grouped(rules));
      column = std::max(column, metrics.horizontalAdvance(labels.back()));
    }
    column += pad;
    const int width =
        std::max(metrics.horizontalAdvance(title), column * static_cast<int>(samples.size())) +
        2 * pad;
    const int height = 2 * metrics.height() + diameter + 2 * pad;
    // A plot too small for the key goes without: the tooltips still count the rules.
    if (width + 2 * pad > rect.width() || height * 2 > rect.height()) return;
    const QRect box(rect.right() - width - pad, rect.bottom() - height - pad, width, height);
    painter->save();
    painter->setAntialiasing(true);
    painter->setPen(QPen(QColor(0xa0, 0xa0, 0xa0)));
    painter->setBrush(QColor(255, 255, 255, 220));
    painter->drawRect(box);
    painter->setPen(plot_->palette().color(QPalette::WindowText));
    painter->drawText(QRect(box.left(), box.top() + pad, box.width(), metrics.height()),
                      Qt::AlignHCenter, title);
    const int x0 = box.left() + pad + (box.width() - 2 * pad - column * int(samples.size())) / 2;
    const int cy = box.top() + pad + metrics.height() + diameter / 2;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const int cx = x0 + column * static_cast<int>(i) + column / 2;
      const int r = StackRadius(samples[i], view_->most_stacked, view_->x.size());
      painter->setBrush(QColor(0x90, 0x90, 0x90));
      painter->setPen(Qt::NoPen);
      painter->drawEllipse(QPoint(cx, cy), r, r);
      painter->setPen(plot_->palette().color(QPalette::WindowText));
      painter->drawText(QRect(cx - column / 2, cy + diameter / 2, column, metrics.height()),
                        Qt::AlignHCenter, labels[i]);
    }
    painter->restore();
  }

  ScatterPlot* plot_;
  std::shared_ptr<const RuleView> view_;
  std::vector<std::uint32_t> highlighted_;
  QCPRange lift_range_{0, 1};
  bool log_scale_ = false;
  ColourTable colours_{};
  std::optional<PointRaster> raster_;  ///< the last raster drawn or delivered
};

ScatterPlot::ScatterPlot(QWidget* parent) : QCustomPlot(parent) {
  points_ = new RulePoints(this, xAxis, yAxis);
  connect(&raster_watcher_, &QFutureWatcher<PointRaster>::finished, this, &ScatterPlot::TakeRaster);
  scale_ = new QCPColorScale(this);
  plotLayout()->addElement(0, 1, scale_);
  scale_->setType(QCPAxis::atRight);
  scale_->setGradient(LiftGradient());
  scale_->setLabel(tr("lift"));
  scale_->setBarWidth(10);
  // The colour scale stands as tall as the axes.
  auto* margins = new QCPMarginGroup(this);
  axisRect()->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
  scale_->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
  xAxis->setLabel(tr("support"));
  yAxis->setLabel(tr("confidence"));
  FitTicks(this, {xAxis, yAxis});
  no_point_ = new QCPItemText(this);
  no_point_->setClipToAxisRect(false);
  no_point_->position->setType(QCPItemPosition::ptAxisRectRatio);
  no_point_->position->setCoords(0.5, 0.5);
  no_point_->setPositionAlignment(Qt::AlignCenter);
  no_point_->setColor(palette().color(QPalette::WindowText));
  // Over the grid and, in a narrow plot, the tick labels: on a plain ground of its own.
  no_point_->setBrush(palette().color(QPalette::Base));
  no_point_->setPadding(QMargins(6, 4, 6, 4));
  no_point_->setVisible(false);
  setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  setNoAntialiasingOnDrag(true);
  setMouseTracking(true);
}

void ScatterPlot::SetView(std::shared_ptr<const RuleView> view, const QString& no_point_text) {
  const bool drawn = view->x_range.found && view->y_range.found;
  no_point_->setText(no_point_text.isEmpty() ? tr("No rule to draw") : no_point_text);
  no_point_->setVisible(!drawn);
  const auto name = [](rules::Key key) {
    const std::string_view text = rules::KeyName(key);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  };
  const bool count_for_support = view->x_key == rules::Key::Count && !view->dataset_size;
  xAxis->setLabel(view->x_key == rules::Key::Support ? tr("support")
                  : count_for_support                ? tr("count (support × dataset size)")
                                                     : name(view->x_key));
  yAxis->setLabel(view->y_key == rules::Key::Conf ? tr("confidence") : name(view->y_key));
  scale_->setLabel(name(view->colour_key));
  points_->SetView(std::move(view));
  scale_->setVisible(points_->view()->has_colour);
  scale_->setDataScaleType(points_->LogScale() ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
  scale_->setDataRange(points_->LiftRange());
  SetScaleTicks();
  ResetRange();
}

void ScatterPlot::SetAxisTitles(const QString& x, const QString& y, const QString& colour) {
  xAxis->setLabel(x);
  yAxis->setLabel(y);
  scale_->setLabel(colour);
  replot(QCustomPlot::rpQueuedReplot);
}

void ScatterPlot::SetScaleTicks() {
  const std::vector<std::string>& names = points_->view()->colour_names;
  if (!names.empty()) {
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (std::size_t i = 0; i < names.size(); ++i) {
      ticker->addTick(static_cast<double>(i), QString::fromStdString(names[i]));
    }
    scale_->axis()->setTicker(ticker);
    return;
  }
  // Values over many decades (p-values) get ticks at powers of ten: even steps would crowd
  // every label into the scale's top decade. A few decades (lift) read better in even steps.
  const QCPRange range = points_->LiftRange();
  QCPAxis* axis = scale_->axis();
  if (points_->LogScale() && range.upper > kDecadesForPowerTicks * range.lower) {
    axis->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
    axis->setNumberFormat(QStringLiteral("eb"));
    axis->setNumberPrecision(0);
  } else {
    axis->setTicker(QSharedPointer<FittingTicker>::create(axis));
    axis->setNumberFormat(QStringLiteral("gbd"));
    axis->setNumberPrecision(6);
  }
}

void ScatterPlot::SetHighlighted(std::vector<std::uint32_t> positions) {
  points_->SetHighlighted(std::move(positions));
  replot(QCustomPlot::rpQueuedReplot);
}

const std::vector<std::uint32_t>& ScatterPlot::Highlighted() const {
  return points_->Highlighted();
}

void ScatterPlot::ResetRange() {
  bool x_found = false;
  bool y_found = false;
  const QCPRange x = points_->getKeyRange(x_found, QCP::sdBoth);
  const QCPRange y = points_->getValueRange(y_found, QCP::sdBoth, QCPRange());
  if (x_found && y_found) {
    const int edge = points_->view()->stacked.empty() ? 0 : kMostStackRadius + 2;
    FitAxis(xAxis, x, edge);
    FitAxis(yAxis, y, edge);
  }
  replot(QCustomPlot::rpQueuedReplot);
}

void ScatterPlot::RequestRaster(const RasterRequest& request) {
  wanted_raster_ = request;
  if (!raster_watcher_.isRunning()) StartRaster();
}

void ScatterPlot::StartRaster() {
  if (!wanted_raster_) return;
  const RasterRequest request = *wanted_raster_;
  const ColourTable colours = points_->colours();
  raster_watcher_.setFuture(
      QtConcurrent::run([request, colours] { return RasterizePoints(request, colours); }));
}

void ScatterPlot::TakeRaster() {
  PointRaster raster = raster_watcher_.result();
  const bool wanted = wanted_raster_ && raster.request == *wanted_raster_;
  points_->SetRaster(std::move(raster));
  if (wanted) {
    wanted_raster_.reset();
  } else {
    StartRaster();  // the axes moved on while it was made
  }
  replot(QCustomPlot::rpQueuedReplot);
  if (wanted) emit rasterShown();
}

QString ScatterPlot::NoPointText() const {
  return no_point_->visible() ? no_point_->text() : QString();
}

std::uint32_t ScatterPlot::RulesAt(std::size_t position) const {
  const RuleView* view = points_->view();
  if (!view || position >= view->x.size()) return 0;
  return view->stacked.empty() ? 1 : view->stacked[position];
}

std::optional<std::size_t> ScatterPlot::PointAt(const QPoint& pos) const {
  return points_->PointAt(pos);
}

QPointF ScatterPlot::PixelOf(std::size_t position) const {
  const RuleView* view = points_->view();
  if (!view || position >= view->x.size()) return {};
  return {xAxis->coordToPixel(view->x[position]), yAxis->coordToPixel(view->y[position])};
}

void ScatterPlot::mousePressEvent(QMouseEvent* event) {
  press_pos_ = event->pos();
  pressed_ = true;
  if (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ShiftModifier)) {
    // A region, not a pan: the plot's own drag is left out.
    if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, this);
    band_->setGeometry(QRect(press_pos_, QSize()));
    band_->show();
    return;
  }
  QCustomPlot::mousePressEvent(event);
}

void ScatterPlot::mouseMoveEvent(QMouseEvent* event) {
  if (band_ && band_->isVisible()) {
    band_->setGeometry(QRect(press_pos_, event->pos()).normalized());
    return;
  }
  QCustomPlot::mouseMoveEvent(event);
  if (event->buttons() != Qt::NoButton) return;
  if (const auto point = PointAt(event->pos())) {
    emit pointHovered(static_cast<qint64>(*point), event->globalPosition().toPoint());
  } else {
    QToolTip::hideText();
  }
}

void ScatterPlot::mouseReleaseEvent(QMouseEvent* event) {
  if (band_ && band_->isVisible()) {
    band_->hide();
    pressed_ = false;
    const QRect rect = QRect(press_pos_, event->pos()).normalized();
    if (rect.width() < 3 || rect.height() < 3) return;
    const double x0 = xAxis->pixelToCoord(rect.left()), x1 = xAxis->pixelToCoord(rect.right());
    const double y0 = yAxis->pixelToCoord(rect.bottom()), y1 = yAxis->pixelToCoord(rect.top());
    emit regionSelected(std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1));
    return;
  }
  QCustomPlot::mouseReleaseEvent(event);
  const bool click = pressed_ && (event->pos() - press_pos_).manhattanLength() < 4;
  pressed_ = false;
  if (!click || event->button() != Qt::LeftButton) return;
  if (const auto point = PointAt(event->pos())) emit pointClicked(static_cast<qint64>(*point));
}

void ScatterPlot::mouseDoubleClickEvent(QMouseEvent* event) {
  QCustomPlot::mouseDoubleClickEvent(event);
  ResetRange();
}

}  // namespace quorvel::ui
