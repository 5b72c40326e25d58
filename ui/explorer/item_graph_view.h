#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "item_graph_model.h"

namespace quorvel::ui {

/// Paints an ItemGraph laid out on the worker: nodes sized by their rules, curved arrows from
/// the premise item to the consequence item, as wide as their rules and coloured by the
/// settings' measure, with the colour scale's legend. Only the labels of the biggest nodes that
/// do not overlap are drawn; hovering names any node or edge with its figures. The wheel zooms
/// around the mouse, dragging pans, a double click shows everything again. A click on a node
/// or an edge is reported.
class ItemGraphView : public QWidget {
  Q_OBJECT

 public:
  /// What lies under a point: a node or an edge, by index.
  struct Hit {
    enum class Kind { Node, Edge };
    Kind kind = Kind::Node;
    std::size_t index = 0;
  };

  explicit ItemGraphView(QWidget* parent = nullptr);

  void SetGraph(std::shared_ptr<const ItemGraph> graph);
  const std::shared_ptr<const ItemGraph>& graph() const { return graph_; }

  std::optional<Hit> HitAt(const QPointF& pos) const;
  /// Where node's centre and the middle of edge's curve are drawn, in widget coordinates.
  QPointF NodeCentre(std::size_t node) const;
  QPointF EdgeMiddle(std::size_t edge) const;
  /// The hover text of what hit names.
  QString Describe(const Hit& hit) const;
  /// The nodes whose labels the last paint drew, and where.
  const std::vector<std::pair<std::size_t, QRectF>>& Labels() const { return labels_; }

 signals:
  void nodeClicked(std::size_t node);
  void edgeClicked(std::size_t edge);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  /// The area the layout's unit square fills before zooming; the legend sits below it.
  QRectF PlotArea() const;
  QPointF ToScreen(double x, double y) const;
  double NodeRadius(std::size_t node) const;
  double EdgeWidth(std::size_t edge) const;
  QColor EdgeColour(std::size_t edge) const;
  /// The curve of edge from the rim of its premise node to the rim of its consequence node,
  /// bent to its left so that the edges a→b and b→a stay apart; control is its bend point.
  QPainterPath EdgeCurve(std::size_t edge, QPointF* control = nullptr) const;
  void PaintEdges(QPainter& painter) const;
  void PaintNodes(QPainter& painter) const;
  void PaintLabels(QPainter& painter);
  void PaintLegend(QPainter& painter) const;
  void SetHovered(std::optional<Hit> hit);

  std::shared_ptr<const ItemGraph> graph_;
  std::int64_t most_node_rules_ = 1;
  std::int64_t most_edge_rules_ = 1;
  bool log_colour_ = false;
  std::array<QColor, 256> colours_;
  double zoom_ = 1;
  QPointF pan_;
  std::optional<QPointF> press_;  ///< where the left button went down
  QPointF pan_at_press_;
  bool dragging_ = false;
  std::optional<Hit> hovered_;
  std::vector<std::pair<std::size_t, QRectF>> labels_;
};

}  // namespace quorvel::ui
