/*
 * Draws the points of a RuleView as a scatter plot coloured by lift, and turns mouse positions
 * back into points. One plottable paints the points into an image and notes for each pixel which
 * point ended up on top; hover and click look that record up instead of searching the data, so
 * they answer for what the last replot drew. The widget hands a new view to the plottable first,
 * then sets the colour scale and the axes from what the plottable derived. A point is named by its
 * position in the view's arrays, which means nothing for another view.
 */
#include "scatter_plot.h"

#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel::ui {

namespace {

constexpr int kHoverRadius = 6;  ///< pixels around the mouse searched for a point

// Shared by the table that colours the points and by the colour scale beside the plot, so that the
// two agree.
QCPColorGradient LiftGradient() {
  QCPColorGradient gradient;
  gradient.setColorStopAt(0.0, QColor(0x44, 0x01, 0x54));
  gradient.setColorStopAt(0.25, QColor(0x3b, 0x52, 0x8b));
  gradient.setColorStopAt(0.5, QColor(0x21, 0x91, 0x8c));
  gradient.setColorStopAt(0.75, QColor(0x5e, 0xc9, 0x62));
  gradient.setColorStopAt(1.0, QColor(0xe0, 0xc0, 0x10));
  return gradient;
}

/// Half the side of a point's square: large when there are few points, one pixel for many.
int DotRadius(std::size_t points) {
  // A radius r covers 2r + 1 pixels a side: 2,000 points get squares of 7 by 7, 2,001 get 5 by 5
  // and 50,001 get 3 by 3.
  if (points <= 2'000) return 3;
  if (points <= 50'000) return 2;
  return 1;
}

}  // namespace

/// The plottable that rasterises the points of a view under the plot's axes.
class RulePoints : public QCPAbstractPlottable {
 public:
  RulePoints(QCPAxis* key_axis, QCPAxis* value_axis) : QCPAbstractPlottable(key_axis, value_axis) {
    setSelectable(QCP::stNone);
    lut_.resize(256);
    QCPColorGradient gradient = LiftGradient();
    for (int i = 0; i < 256; ++i) lut_[i] = gradient.color(i / 255.0, QCPRange(0, 1));
  }

  // The view must not be null. Highlights are dropped because their positions index the previous
  // view. PointAt keeps answering from the old raster until the next replot.
  void SetView(std::shared_ptr<const RuleView> view) {
    view_ = std::move(view);
    highlighted_.clear();
    lift_range_ = view_->lift_range.found
                      ? QCPRange(view_->lift_range.lower, view_->lift_range.upper)
                      : QCPRange(0, 1);
    // draw divides by the span of this range, so a single lift is widened: 1.2 becomes 0.7 to 1.7.
    // The scale is chosen afterwards because widening can take the lower end below zero, as 0.3
    // becomes -0.2, where a logarithm is undefined.
    if (lift_range_.size() <= 0)
      lift_range_ = QCPRange(lift_range_.lower - 0.5, lift_range_.upper + 0.5);
    // Lifts are ratios, most near 1 and a few far above: a logarithmic scale spreads them.
    log_scale_ = lift_range_.lower > 0;
  }
  bool LogScale() const { return log_scale_; }
  const RuleView* view() const { return view_.get(); }
  QCPRange LiftRange() const { return lift_range_; }
  void SetHighlighted(std::vector<std::uint32_t> positions) { highlighted_ = std::move(positions); }
  const std::vector<std::uint32_t>& Highlighted() const { return highlighted_; }

  // Probes 13 by 13 pixels around the mouse and returns the owner of the nearest drawn pixel,
  // measured to the pixel and not to the point's centre. Before the first draw raster_rect_ is
  // empty, so the bounds test rejects each probe before owners_ is indexed.
  std::optional<std::size_t> PointAt(const QPoint& pos) const {
    const QPoint p = pos - raster_rect_.topLeft();
    std::optional<std::size_t> best;
    int best_distance = std::numeric_limits<int>::max();
    for (int dy = -kHoverRadius; dy <= kHoverRadius; ++dy) {
      for (int dx = -kHoverRadius; dx <= kHoverRadius; ++dx) {
        const int x = p.x() + dx;
        const int y = p.y() + dy;
        if (x < 0 || y < 0 || x >= raster_rect_.width() || y >= raster_rect_.height()) continue;
        const std::int32_t owner = owners_[static_cast<std::size_t>(y * raster_rect_.width() + x)];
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

 protected:
  void draw(QCPPainter* painter) override {
    const QRect rect = clipRect();
    // The rectangle and owners_ are replaced together, ahead of the early return, because PointAt
    // uses this width as the row length of owners_.
    raster_rect_ = rect;
    const std::size_t cells = static_cast<std::size_t>(rect.width()) * rect.height();
    owners_.assign(cells, -1);
    if (!view_ || rect.isEmpty()) return;
    std::vector<float> best(cells, -std::numeric_limits<float>::infinity());

    // Linear axes: pixel = offset + coordinate * scale, read off the axes once.
    const double kx0 = keyAxis()->coordToPixel(0), kx1 = keyAxis()->coordToPixel(1) - kx0;
    const double vy0 = valueAxis()->coordToPixel(0), vy1 = valueAxis()->coordToPixel(1) - vy0;
    const int w = rect.width(), h = rect.height();
    const int radius = DotRadius(view_->x.size());
    const std::size_t n = view_->x.size();
    for (std::size_t i = 0; i < n; ++i) {
      const double px = kx0 + kx1 * view_->x[i] - rect.left();
      const double py = vy0 + vy1 * view_->y[i] - rect.top();
      // The negated test also skips NaN coordinates, which must not reach the casts to int. The
      // margin keeps a point whose centre is just outside but whose square reaches in.
      if (!(px >= -radius && py >= -radius && px < w + radius && py < h + radius)) continue;
      const float lift = view_->lift[i];
      // A point without a lift still beats the empty cell's minus infinity, but loses to real
      // lifts.
      const float value = std::isnan(lift) ? -std::numeric_limits<float>::max() : lift;
      const int cx = static_cast<int>(px), cy = static_cast<int>(py);
      for (int y = std::max(cy - radius, 0); y <= std::min(cy + radius, h - 1); ++y) {
        for (int x = std::max(cx - radius, 0); x <= std::min(cx + radius, w - 1); ++x) {
          const std::size_t cell = static_cast<std::size_t>(y) * w + x;
          // The highest lift wins a pixel whatever the order of the points; on a tie the earlier
          // point keeps it.
          if (value > best[cell]) {
            best[cell] = value;
            owners_[cell] = static_cast<std::int32_t>(i);
          }
        }
      }
    }

    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const auto scaled = [this](double v) { return log_scale_ ? std::log(v) : v; };
    const double lower = scaled(lift_range_.lower);
    const double span = scaled(lift_range_.upper) - lower;
    const QRgb no_lift = QColor(0x60, 0x60, 0x60).rgba();
    for (int y = 0; y < h; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < w; ++x) {
        const std::size_t cell = static_cast<std::size_t>(y) * w + x;
        if (owners_[cell] < 0) continue;
        const float value = best[cell];
        if (!view_->has_lift || value == -std::numeric_limits<float>::max()) {
          line[x] = no_lift;
        } else {
          // On a logarithmic range of 1 to 16, lift 2 lies at ln 2 / ln 16 = 0.25 and gets slot
          // 64; a linear scale would give it 17. The clamp keeps a lift outside the range within
          // the table.
          const int slot = static_cast<int>(std::lround((scaled(value) - lower) / span * 255.0));
          line[x] = lut_[static_cast<std::size_t>(std::clamp(slot, 0, 255))];
        }
      }
    }
    // Rings are painted last, over the dots, and leave owners_ alone, so they do not affect
    // hovering. Two extra pixels leave a gap of one between dot and ring.
    DrawHighlights(image, kx0 - rect.left(), kx1, vy0 - rect.top(), vy1, radius + 2);
    painter->drawImage(rect.topLeft(), image);
  }

  void drawLegendIcon(QCPPainter*, const QRectF&) const override {}

 private:
  // Without a view or a range, found becomes false and rescaling leaves that axis as it was.
  static QCPRange Range(const RuleView::Range* range, bool& found) {
    found = range && range->found;
    return found ? QCPRange(range->lower, range->upper) : QCPRange();
  }

  /// A dark square ring around each highlighted point.
  void DrawHighlights(QImage& image, double x0, double sx, double y0, double sy, int r) const {
    const int w = image.width(), h = image.height();
    const QRgb ring = qRgba(0xd0, 0x10, 0x10, 0xff);
    for (const std::uint32_t i : highlighted_) {
      if (i >= view_->x.size()) continue;
      const double px = x0 + sx * view_->x[i], py = y0 + sy * view_->y[i];
      if (!(px >= -r && py >= -r && px < w + r && py < h + r)) continue;
      const int cx = static_cast<int>(px), cy = static_cast<int>(py);
      for (int d = -r; d <= r; ++d) {
        for (const auto& [x, y] : {std::pair{cx + d, cy - r}, std::pair{cx + d, cy + r},
                                   std::pair{cx - r, cy + d}, std::pair{cx + r, cy + d}}) {
          if (x >= 0 && y >= 0 && x < w && y < h)
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = ring;
        }
      }
    }
  }

  std::shared_ptr<const RuleView> view_;
  std::vector<std::uint32_t> highlighted_;
  QCPRange lift_range_{0, 1};
  bool log_scale_ = false;
  std::vector<QRgb> lut_;
  // Clip rectangle of the last draw, in the plot's pixels.
  QRect raster_rect_;
  std::vector<std::int32_t> owners_;  ///< per pixel of the last raster: the point drawn there
};

ScatterPlot::ScatterPlot(QWidget* parent) : QCustomPlot(parent) {
  // The plottable registers itself with the plot that holds the axes, and that plot deletes it.
  points_ = new RulePoints(xAxis, yAxis);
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
  setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  setNoAntialiasingOnDrag(true);
  // Without tracking, move events would arrive only while a button is held, and hovering needs
  // them without one.
  setMouseTracking(true);
}

void ScatterPlot::SetView(std::shared_ptr<const RuleView> view) {
  // Read before the move below empties the pointer.
  const bool support = view->x_is_support;
  points_->SetView(std::move(view));
  xAxis->setLabel(support ? tr("support") : tr("count (support × dataset size)"));
  scale_->setVisible(points_->view()->has_lift);
  scale_->setDataScaleType(points_->LogScale() ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
  scale_->setDataRange(points_->LiftRange());
  ResetRange();
}

void ScatterPlot::SetHighlighted(std::vector<std::uint32_t> positions) {
  points_->SetHighlighted(std::move(positions));
  replot(QCustomPlot::rpQueuedReplot);
}

const std::vector<std::uint32_t>& ScatterPlot::Highlighted() const {
  return points_->Highlighted();
}

void ScatterPlot::ResetRange() {
  points_->rescaleAxes();
  for (QCPAxis* axis : {xAxis, yAxis}) {
    QCPRange range = axis->range();
    // Some room keeps the outermost squares off the frame: 0 to 0.5 becomes -0.02 to 0.52. A range
    // of no width gets a fixed margin.
    const double pad = range.size() > 0 ? range.size() * 0.04 : 0.05;
    axis->setRange(range.lower - pad, range.upper + pad);
  }
  replot(QCustomPlot::rpQueuedReplot);
}

std::optional<std::size_t> ScatterPlot::PointAt(const QPoint& pos) const {
  return points_->PointAt(pos);
}

// Gives (0, 0) without a view or for a position past its end. After zooming or dragging, the pixel
// may lie outside the axes.
QPointF ScatterPlot::PixelOf(std::size_t position) const {
  const RuleView* view = points_->view();
  if (!view || position >= view->x.size()) return {};
  return {xAxis->coordToPixel(view->x[position]), yAxis->coordToPixel(view->y[position])};
}

void ScatterPlot::mousePressEvent(QMouseEvent* event) {
  press_pos_ = event->pos();
  pressed_ = true;
  QCustomPlot::mousePressEvent(event);
}

void ScatterPlot::mouseMoveEvent(QMouseEvent* event) {
  QCustomPlot::mouseMoveEvent(event);
  // A held button means a drag, during which no point is reported.
  if (event->buttons() != Qt::NoButton) return;
  if (const auto point = PointAt(event->pos())) {
    emit pointHovered(static_cast<qint64>(*point), event->globalPosition().toPoint());
  } else {
    QToolTip::hideText();
  }
}

void ScatterPlot::mouseReleaseEvent(QMouseEvent* event) {
  QCustomPlot::mouseReleaseEvent(event);
  // A press that moved less than 4 pixels, across plus down, is a click: (2, 1) counts, (2, 2) is
  // a drag.
  const bool click = pressed_ && (event->pos() - press_pos_).manhattanLength() < 4;
  pressed_ = false;
  if (!click || event->button() != Qt::LeftButton) return;
  if (const auto point = PointAt(event->pos())) emit pointClicked(static_cast<qint64>(*point));
}

// Qt sends this event in place of the second press, so pressed_ stays false and the second release
// emits no further pointClicked; the first click has already done so.
void ScatterPlot::mouseDoubleClickEvent(QMouseEvent* event) {
  QCustomPlot::mouseDoubleClickEvent(event);
  ResetRange();
}

}  // namespace quorvel::ui
