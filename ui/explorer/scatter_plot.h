#pragma once

#include <qcustomplot.h>

#include <QFutureWatcher>
#include <QRubberBand>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "point_raster.h"
#include "rule_view.h"

namespace quorvel::ui {

class RulePoints;

/// The rule counts the scatter plot's key shows sizes for, when at most most rules share a point:
/// 1, a round number between and most; none when no point stands for more than one rule.
std::vector<std::uint32_t> StackSamples(std::uint32_t most);

/// Support against confidence, one point per rule of a RuleView, coloured by lift with a colour
/// scale beside the axes. The points are drawn into one raster (a point is a small square, the
/// higher lift on top); a raster of a large view is made on a pool thread, so a million points
/// never hold the window up. The axes and the colour may show any measure of the view. Wheel and
/// drag zoom and pan, a double click shows every point again; hovering and clicking report the
/// point under the mouse by its position in the view; a drag with Shift held selects a rectangle.
class ScatterPlot : public QCustomPlot {
  Q_OBJECT

 public:
  explicit ScatterPlot(QWidget* parent = nullptr);

  /// Shows the points of view; no_point_text, or a plain default, stands in the middle of the
  /// axes when none of them can be drawn.
  void SetView(std::shared_ptr<const RuleView> view, const QString& no_point_text = {});
  /// Names the axes and the colour scale other than by the view's keys.
  void SetAxisTitles(const QString& x, const QString& y, const QString& colour);
  /// Points to ring: positions in the view, in any order.
  void SetHighlighted(std::vector<std::uint32_t> positions);
  const std::vector<std::uint32_t>& Highlighted() const;
  /// Shows every point of the view.
  void ResetRange();
  /// The point drawn nearest to pos (widget coordinates), within a few pixels.
  std::optional<std::size_t> PointAt(const QPoint& pos) const;
  /// Where point position is drawn, in widget coordinates.
  QPointF PixelOf(std::size_t position) const;
  /// The text in the middle of the axes; empty while points are drawn.
  QString NoPointText() const;
  /// The rules drawn at the point of position: 1 for a point of its own, 0 for one drawn by
  /// another point at its x and y.
  std::uint32_t RulesAt(std::size_t position) const;
  /// Has the raster for request made on a pool thread (one at a time; the newest wins).
  void RequestRaster(const RasterRequest& request);

 signals:
  void pointHovered(qint64 position, QPoint global_pos);
  void pointClicked(qint64 position);
  /// A rectangle was dragged with Shift held: the values of x and y it spans.
  void regionSelected(double x_min, double x_max, double y_min, double y_max);
  /// A raster made on a pool thread for the axes as they are is on its way to the screen.
  void rasterShown();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  /// Ticks of the colour scale that fit its range.
  void SetScaleTicks();
  void StartRaster();
  void TakeRaster();

  RulePoints* points_;  ///< owned by the plot
  QFutureWatcher<PointRaster> raster_watcher_;
  std::optional<RasterRequest> wanted_raster_;
  QCPColorScale* scale_;
  QCPItemText* no_point_;  ///< says why the axes are empty
  QPoint press_pos_;
  bool pressed_ = false;
  QRubberBand* band_ = nullptr;  ///< shown while a region is dragged with Shift
};

}  // namespace quorvel::ui
