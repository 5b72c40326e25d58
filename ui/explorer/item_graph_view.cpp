/*
 * Paints an item graph and turns mouse positions into hits on its nodes and edges. Layout
 * positions in [0, 1] pass through ToScreen, which applies the zoom and the pan. Both the painting
 * and HitAt take their shapes from NodeCentre, NodeRadius and EdgeCurve, so a change there moves
 * the drawing and the hit areas together. SetGraph sets the maxima and the kind of colour scale
 * that those sizes and the edge colours depend on. The mouse handlers change the pan, the zoom and
 * the hovered hit and ask for a repaint; a click without a drag is emitted as a node or edge
 * index.
 */
#include "item_graph_view.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "explorer_status.h"

namespace quorvel::ui {

namespace {

constexpr double kMargin = 24;         ///< around the layout, so rim nodes and labels fit
constexpr double kLegendHeight = 44;   ///< below the layout: the colour scale and the key
constexpr double kSmallestRadius = 4;  ///< of a node, in pixels
constexpr double kRadiusRange = 14;    ///< added for the node with the most rules
constexpr double kBend = 0.12;         ///< of an edge's length, to its left
constexpr double kArrowLength = 8;
constexpr double kHitSlack = 3;      ///< pixels around a node or an edge that still hit it
constexpr int kCurveSteps = 12;      ///< straight pieces of a curve for hit tests
constexpr double kDragStart = 4;     ///< pixels moved before a press becomes a drag
constexpr double kLabelWidth = 200;  ///< longer labels are elided
constexpr double kZoomStep = 1.2;

/// The colours of the scatter plot's scale, so the two tabs read alike.
const std::array<QColor, 5> kStops = {QColor(0x44, 0x01, 0x54), QColor(0x3b, 0x52, 0x8b),
                                      QColor(0x21, 0x91, 0x8c), QColor(0x5e, 0xc9, 0x62),
                                      QColor(0xe0, 0xc0, 0x10)};

QColor Blend(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// The cap on low keeps low + 1 a valid stop: t = 1 gives at = 4, low = 3 and a full blend into the
// last stop. t = 0.6 gives 2.4, so 40% of the way from stop 2 to stop 3.
QColor ScaleColour(double t) {
  const double at = std::clamp(t, 0.0, 1.0) * (kStops.size() - 1);
  const auto low = std::min<std::size_t>(static_cast<std::size_t>(at), kStops.size() - 2);
  return Blend(kStops[low], kStops[low + 1], at - static_cast<double>(low));
}

QString AggregateName(Aggregate aggregate) {
  switch (aggregate) {
    case Aggregate::Max:
      return QObject::tr("max");
    case Aggregate::Mean:
      return QObject::tr("mean");
    case Aggregate::Min:
      return QObject::tr("min");
  }
  return {};
}

QString Number(double value) {
  return std::isnan(value) ? QObject::tr("none") : QString::number(value, 'g', 4);
}

double SegmentDistance(QPointF p, QPointF a, QPointF b) {
  const QPointF ab = b - a;
  const double length2 = QPointF::dotProduct(ab, ab);
  // The clamp keeps the nearest point on the segment and not on its endless line. A segment of no
  // length takes t = 0, which avoids a division by zero and measures to a.
  const double t =
      length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
  const QPointF d = p - (a + t * ab);
  return std::hypot(d.x(), d.y());
}

}  // namespace

ItemGraphView::ItemGraphView(QWidget* parent) : QWidget(parent) {
  // Move events must arrive with no button held, or hovering would show nothing.
  setMouseTracking(true);
  setMinimumSize(320, 240);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  // The scale is sampled once at even steps; EdgeColour then rounds to the nearest sample and does
  // not blend for each edge.
  for (std::size_t i = 0; i < colours_.size(); ++i) {
    colours_[i] = ScaleColour(static_cast<double>(i) / (colours_.size() - 1));
  }
}

// graph must not be null, since it is read right away. The zoom and the pan carry over from the
// graph before.
void ItemGraphView::SetGraph(std::shared_ptr<const ItemGraph> graph) {
  graph_ = std::move(graph);
  // The hovered hit and the labels hold indices into the old graph, which may be out of range in
  // the new one.
  hovered_.reset();
  labels_.clear();
  // Starting at 1 keeps the divisions in NodeRadius and EdgeWidth away from zero.
  most_node_rules_ = most_edge_rules_ = 1;
  for (const GraphNode& node : graph_->nodes) {
    most_node_rules_ = std::max(most_node_rules_, node.rules);
  }
  for (const GraphEdge& edge : graph_->edges) {
    most_edge_rules_ = std::max(most_edge_rules_, edge.rules);
  }
  // Lifts and the like are ratios, most near 1 and a few far above: a logarithmic scale
  // spreads them, as the scatter plot's does.
  log_colour_ = graph_->colour_min > 0 && graph_->colour_max > graph_->colour_min;
  update();
}

QRectF ItemGraphView::PlotArea() const {
  return QRectF(kMargin, kMargin, std::max(1.0, width() - 2 * kMargin),
                std::max(1.0, height() - 2 * kMargin - kLegendHeight));
}

// Zoom and pan apply after the fit. In a widget 320 wide the area is 272 wide, so x = 0.5 lands at
// 24 + 136 = 160; at zoom 2 with a horizontal pan of -160 it lands at 160 again.
QPointF ItemGraphView::ToScreen(double x, double y) const {
  const QRectF area = PlotArea();
  const QPointF base(area.left() + x * area.width(), area.top() + y * area.height());
  return base * zoom_ + pan_;
}

QPointF ItemGraphView::NodeCentre(std::size_t node) const {
  const GraphNode& n = graph_->nodes[node];
  return ToScreen(n.x, n.y);
}

// The square root keeps light nodes from vanishing beside heavy ones: a quarter of the most rules
// gives 4 + 14 * 0.5 = 11 pixels, the most gives 18. The zoom does not enter, so zooming in pulls
// crowded nodes apart.
double ItemGraphView::NodeRadius(std::size_t node) const {
  const double share = static_cast<double>(graph_->nodes[node].rules) / most_node_rules_;
  return kSmallestRadius + kRadiusRange * std::sqrt(share);
}

double ItemGraphView::EdgeWidth(std::size_t edge) const {
  const double share = static_cast<double>(graph_->edges[edge].rules) / most_edge_rules_;
  return 1 + 4 * std::sqrt(share);
}

QColor ItemGraphView::EdgeColour(std::size_t edge) const {
  const double value = graph_->edges[edge].colour;
  // True for NaN alone: infinite values go on to an end of the scale.
  if (!std::isfinite(value) && !std::isinf(value)) return QColor(0xa0, 0xa0, 0xa0);
  const double low = graph_->colour_min;
  const double high = graph_->colour_max;
  // Without finite values, or with one distinct value, there is no span to divide by, so the
  // edges, infinite ones included, get the middle colour.
  if (std::isnan(low) || high <= low) return colours_[colours_.size() / 2];
  double t = 0;
  if (std::isinf(value)) {
    t = value > 0 ? 1 : 0;
  } else if (log_colour_) {
    // In a range of 1 to 100 a value of 10 gives log 10 / log 100 = 0.5, where the linear scale
    // would give about 0.09. low is above 0 here, as log_colour_ requires.
    t = std::log(value / low) / std::log(high / low);
  } else {
    t = (value - low) / (high - low);
  }
  const double at = std::clamp(t, 0.0, 1.0) * (colours_.size() - 1);
  return colours_[static_cast<std::size_t>(std::lround(at))];
}

// The curve bows to the left of its direction, so A→B and B→A bow to opposite sides and stay
// apart. From (0, 0) to (100, 0) the control point is (50, -12), above the line since y grows
// downwards. control, when given, receives that point.
QPainterPath ItemGraphView::EdgeCurve(std::size_t edge, QPointF* control) const {
  const GraphEdge& e = graph_->edges[edge];
  const QPointF from = NodeCentre(e.from);
  const QPointF to = NodeCentre(e.to);
  const QPointF along = to - from;
  // The floor keeps two nodes at the same place from causing a division by zero.
  const double length = std::max(1e-6, std::hypot(along.x(), along.y()));
  const QPointF unit = along / length;
  const QPointF left(unit.y(), -unit.x());
  const QPointF bend = (from + to) / 2 + left * (kBend * length);
  // Start and end on the nodes' rims, leaving room for the arrow head.
  const auto towards = [](QPointF a, QPointF b, double by) {
    const QPointF d = b - a;
    const double l = std::max(1e-6, std::hypot(d.x(), d.y()));
    return a + d * (by / l);
  };
  const QPointF start = towards(from, bend, NodeRadius(e.from));
  const QPointF end = towards(to, bend, NodeRadius(e.to) + 1);
  QPainterPath path(start);
  path.quadTo(bend, end);
  if (control) *control = bend;
  return path;
}

QPointF ItemGraphView::EdgeMiddle(std::size_t edge) const {
  return EdgeCurve(edge).pointAtPercent(0.5);
}

std::optional<ItemGraphView::Hit> ItemGraphView::HitAt(const QPointF& pos) const {
  if (!graph_) return std::nullopt;
  // Nodes first, the biggest (drawn on top) winning.
  std::optional<Hit> best;
  double best_radius = -1;
  for (std::size_t n = 0; n < graph_->nodes.size(); ++n) {
    const QPointF d = pos - NodeCentre(n);
    const double radius = NodeRadius(n);
    if (std::hypot(d.x(), d.y()) <= radius + kHitSlack && radius > best_radius) {
      best = Hit{Hit::Kind::Node, n};
      best_radius = radius;
    }
  }
  // A node wins over the edges beneath it, as in the painting, where nodes are drawn after edges.
  if (best) return best;
  double nearest = 0;
  for (std::size_t e = 0; e < graph_->edges.size(); ++e) {
    const QPainterPath curve = EdgeCurve(e);
    // A cheap test before walking the curve. The rectangle of the control points encloses the
    // curve, and 8 pixels exceed the farthest possible hit, 5 / 2 + 3 = 5.5 for the widest edge.
    if (!curve.controlPointRect().adjusted(-8, -8, 8, 8).contains(pos)) continue;
    QPointF last = curve.pointAtPercent(0);
    for (int step = 1; step <= kCurveSteps; ++step) {
      const QPointF next = curve.pointAtPercent(static_cast<double>(step) / kCurveSteps);
      const double distance = SegmentDistance(pos, last, next);
      // The nearest edge wins; at equal distance the lower index stays, which PaintEdges draws on
      // top.
      if (distance <= EdgeWidth(e) / 2 + kHitSlack && (!best || distance < nearest)) {
        best = Hit{Hit::Kind::Edge, e};
        nearest = distance;
      }
      last = next;
    }
  }
  return best;
}

QString ItemGraphView::Describe(const Hit& hit) const {
  if (!graph_) return {};
  if (hit.kind == Hit::Kind::Node) {
    const GraphNode& node = graph_->nodes[hit.index];
    return tr("%1\n%2 of the graph's rules hold it\nClick: add it to the items to have")
        .arg(FromBytes(node.name), Grouped(static_cast<std::size_t>(node.rules)));
  }
  const GraphEdge& edge = graph_->edges[hit.index];
  const GraphSettings& settings = graph_->settings;
  QString figures = tr("%1 · max conf %2 · max lift %3")
                        .arg(RuleCount(static_cast<std::size_t>(edge.rules)), Number(edge.max_conf),
                             Number(edge.max_lift));
  // Max lift and max conf already stand in the figures, so these two settings add nothing.
  if (!(settings.colour == rules::Key::Lift && settings.aggregate == Aggregate::Max) &&
      !(settings.colour == rules::Key::Conf && settings.aggregate == Aggregate::Max)) {
    figures += tr(" · %1 %2 %3")
                   .arg(AggregateName(settings.aggregate),
                        FromBytes(rules::KeyName(settings.colour)), Number(edge.colour));
  }
  return tr("%1 → %2\n%3\nClick: show these rules")
      .arg(FromBytes(graph_->nodes[edge.from].name), FromBytes(graph_->nodes[edge.to].name),
           figures);
}

// --- Painting --------------------------------------------------------------------------------

void ItemGraphView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!graph_ || graph_->nodes.empty()) {
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(rect(), Qt::AlignCenter,
                     graph_ ? tr("The rules shown pair no premise item with a consequence item")
                            : tr("No rules"));
    labels_.clear();
    return;
  }
  // The clip keeps a zoomed or panned graph out of the legend's strip; restore lifts it before the
  // legend is painted there.
  painter.save();
  painter.setClipRect(QRectF(0, 0, width(), height() - kLegendHeight));
  PaintEdges(painter);
  PaintNodes(painter);
  PaintLabels(painter);
  painter.restore();
  PaintLegend(painter);
}

void ItemGraphView::PaintEdges(QPainter& painter) const {
  // The heaviest edges last, on top.
  for (std::size_t e = graph_->edges.size(); e-- > 0;) {
    const bool hovered = hovered_ && hovered_->kind == Hit::Kind::Edge && hovered_->index == e;
    const bool touches_hovered_node =
        hovered_ && hovered_->kind == Hit::Kind::Node &&
        (graph_->edges[e].from == hovered_->index || graph_->edges[e].to == hovered_->index);
    QColor colour = EdgeColour(e);
    // While something is hovered the other edges fade; a hovered node keeps its own edges, in and
    // out, at full strength.
    if (hovered_ && !hovered && !touches_hovered_node) colour.setAlphaF(0.35f);
    const double width = EdgeWidth(e) + (hovered ? 2 : 0);
    QPointF control;
    const QPainterPath curve = EdgeCurve(e, &control);
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(curve);
    // The arrow head points along the curve's end.
    const QPointF tip = curve.pointAtPercent(1);
    // A quadratic curve arrives along the line from its control point, so this is the direction of
    // its tangent at the tip. EdgeCurve ends the curve on the line from the node's centre to that
    // point, so the arrow aims at the centre.
    QPointF back = control - tip;
    const double length = std::max(1e-6, std::hypot(back.x(), back.y()));
    back /= length;
    const QPointF side(-back.y(), back.x());
    // The head grows with the line so that a wide edge does not swallow it: a width of 5 gives a
    // head 13 long and 11.7 across.
    const double head = kArrowLength + width;
    QPolygonF arrow;
    arrow << tip + back * 1.0 << tip + back * head + side * (head * 0.45)
          << tip + back * head - side * (head * 0.45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(arrow);
  }
}

void ItemGraphView::PaintNodes(QPainter& painter) const {
  std::vector<std::size_t> order(graph_->nodes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Ascending, so nodes with more rules cover those with fewer, the preference HitAt has too.
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return graph_->nodes[a].rules < graph_->nodes[b].rules;
  });
  for (const std::size_t n : order) {
    const bool hovered = hovered_ && hovered_->kind == Hit::Kind::Node && hovered_->index == n;
    painter.setPen(
        QPen(hovered ? QColor(0xd0, 0x50, 0x10) : QColor(0x33, 0x44, 0x55), hovered ? 2.5 : 1));
    painter.setBrush(QColor(0xdd, 0xe6, 0xf2));
    const double radius = NodeRadius(n);
    painter.drawEllipse(NodeCentre(n), radius, radius);
  }
}

void ItemGraphView::PaintLabels(QPainter& painter) {
  // The biggest nodes are labelled first; a label that would overlap one already placed, or a
  // bigger node, is left for the hover's tooltip. The hover moves no label.
  labels_.clear();
  std::vector<std::size_t> order(graph_->nodes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return graph_->nodes[a].rules > graph_->nodes[b].rules;
  });
  const QFontMetricsF metrics(font());
  const QRectF visible(0, 0, width(), height() - kLegendHeight);
  std::vector<QRectF> taken;
  for (const std::size_t n : order) {
    const QPointF centre = NodeCentre(n);
    const QString text =
        metrics.elidedText(FromBytes(graph_->nodes[n].name), Qt::ElideRight, kLabelWidth);
    const QSizeF size(metrics.horizontalAdvance(text) + 6, metrics.height() + 2);
    const QRectF box(centre.x() - size.width() / 2, centre.y() + NodeRadius(n) + 1, size.width(),
                     size.height());
    // A label cut off by the widget's border or reaching into the legend is dropped whole and
    // takes no room from later ones.
    if (!visible.contains(box)) continue;
    const bool overlaps = std::any_of(taken.begin(), taken.end(),
                                      [&](const QRectF& other) { return other.intersects(box); });
    if (overlaps) continue;
    taken.push_back(box);
    // The node itself stays clear for the nodes labelled later.
    const double r = NodeRadius(n);
    taken.emplace_back(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    labels_.emplace_back(n, box);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 210));
    painter.drawRoundedRect(box, 3, 3);
    painter.setPen(QColor(0x20, 0x20, 0x20));
    painter.drawText(box, Qt::AlignCenter, text);
  }
}

void ItemGraphView::PaintLegend(QPainter& painter) const {
  const GraphSettings& settings = graph_->settings;
  const QFontMetricsF metrics(font());
  const double baseline = height() - kLegendHeight + metrics.ascent() + 4;
  double x = kMargin;
  painter.setPen(palette().color(QPalette::WindowText));
  const QString title =
      tr("Edge colour: %1 %2")
          .arg(AggregateName(settings.aggregate), FromBytes(rules::KeyName(settings.colour)));
  painter.drawText(QPointF(x, baseline), title);
  x += metrics.horizontalAdvance(title) + 10;
  const bool found = !std::isnan(graph_->colour_min);
  const QString low = found ? Number(graph_->colour_min) : tr("no values");
  painter.drawText(QPointF(x, baseline), low);
  x += metrics.horizontalAdvance(low) + 6;
  const QRectF bar(x, baseline - metrics.ascent() + 1, 160, metrics.ascent());
  // The same evenly spaced stops as in ScaleColour. They serve the logarithmic scale too, since
  // there the values are spaced differently and not the colours. Grey matches the edges without a
  // value.
  QLinearGradient gradient(bar.topLeft(), bar.topRight());
  for (std::size_t i = 0; i < kStops.size(); ++i) {
    gradient.setColorAt(static_cast<double>(i) / (kStops.size() - 1),
                        found ? kStops[i] : QColor(0xa0, 0xa0, 0xa0));
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawRect(bar);
  x = bar.right() + 6;
  painter.setPen(palette().color(QPalette::WindowText));
  QString high = found ? Number(graph_->colour_max) : QString();
  if (found && log_colour_) high += tr(" (log scale)");
  painter.drawText(QPointF(x, baseline), high);
  painter.setPen(palette().color(QPalette::PlaceholderText));
  const QString key = metrics.elidedText(
      tr("Arrow: premise item → consequence item, as wide as its rules. Node size: its rules."),
      Qt::ElideRight, width() - 2 * kMargin);
  painter.drawText(QPointF(kMargin, baseline + metrics.lineSpacing() + 2), key);
}

// --- Mouse ------------------------------------------------------------------------------------

void ItemGraphView::SetHovered(std::optional<Hit> hit) {
  // Move events come in a stream, so an unchanged hit must not cause a repaint.
  const bool same = hit.has_value() == hovered_.has_value() &&
                    (!hit || (hit->kind == hovered_->kind && hit->index == hovered_->index));
  if (same) return;
  hovered_ = hit;
  update();
}

void ItemGraphView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  press_ = event->position();
  pan_at_press_ = pan_;
  dragging_ = false;
}

void ItemGraphView::mouseMoveEvent(QMouseEvent* event) {
  if (press_ && (event->buttons() & Qt::LeftButton)) {
    const QPointF moved = event->position() - *press_;
    // Once a drag has begun it stays one even when the mouse comes back within 4 pixels, so its
    // release is not taken for a click.
    if (dragging_ || std::hypot(moved.x(), moved.y()) >= kDragStart) {
      dragging_ = true;
      setCursor(Qt::ClosedHandCursor);
      // Counted from the press and not added up move by move, so the graph keeps to the mouse
      // without drift.
      pan_ = pan_at_press_ + moved;
      QToolTip::hideText();
      update();
    }
    return;
  }
  const std::optional<Hit> hit = HitAt(event->position());
  SetHovered(hit);
  if (hit) {
    QToolTip::showText(event->globalPosition().toPoint(), Describe(*hit), this);
  } else {
    QToolTip::hideText();
  }
}

void ItemGraphView::mouseReleaseEvent(QMouseEvent* event) {
  // The second press of a double click arrives as mouseDoubleClickEvent, which leaves press_
  // empty, so its release ends here and emits no second click.
  if (event->button() != Qt::LeftButton || !press_) return;
  const bool was_drag = dragging_;
  press_.reset();
  dragging_ = false;
  unsetCursor();
  if (was_drag) return;
  const std::optional<Hit> hit = HitAt(event->position());
  if (!hit) return;
  if (hit->kind == Hit::Kind::Node) {
    emit nodeClicked(hit->index);
  } else {
    emit edgeClicked(hit->index);
  }
}

void ItemGraphView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  zoom_ = 1;
  pan_ = {};
  update();
}

void ItemGraphView::wheelEvent(QWheelEvent* event) {
  // A usual wheel notch is 120 units, so one step; finer devices send fractions, which multiply up
  // to the same zoom through the power below.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  const double factor = std::pow(kZoomStep, steps);
  const double zoom = std::clamp(zoom_ * factor, 0.2, 50.0);
  // The point under the mouse stays where it is.
  const QPointF at = event->position();
  // The fitted point under the mouse is (at - pan_) / zoom_, and the new pan puts it back there:
  // with at = 200, no pan and a zoom from 1 to 1.2, the pan becomes -40 and 240 - 40 = 200. This
  // has to run before zoom_ changes. At a zoom limit the ratio is 1 and nothing moves.
  pan_ = at - (at - pan_) * (zoom / zoom_);
  zoom_ = zoom;
  update();
  event->accept();
}

void ItemGraphView::leaveEvent(QEvent*) {
  // No move event reports the mouse outside the widget, so the other edges would otherwise stay
  // faded.
  SetHovered(std::nullopt);
}

}  // namespace quorvel::ui
