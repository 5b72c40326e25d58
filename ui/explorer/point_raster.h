#pragma once

#include <QImage>
#include <QSize>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "rule_view.h"

namespace quorvel::ui {

/// What a raster of the scatter plot's points depends on: the view, the raster's size in pixels,
/// where a point lands (pixel = offset + scale × coordinate, from the plot's linear axes) and how
/// lift maps to a colour.
struct RasterRequest {
  std::shared_ptr<const RuleView> view;
  QSize size;
  double x_offset = 0, x_scale = 1;
  double y_offset = 0, y_scale = 1;
  double lift_lower = 0, lift_upper = 1;
  bool log_scale = false;

  bool operator==(const RasterRequest& other) const = default;
};

/// The points of a view drawn into an image: each point a small square in its lift's colour,
/// the higher lift on top, and for every pixel the point drawn there (-1 for none). A point that
/// stands for several rules (RuleView::stacked) is a disc sized by their number, the smaller
/// discs on top of the larger.
struct PointRaster {
  RasterRequest request;
  QImage image;
  std::vector<std::int32_t> owners;
};

using ColourTable = std::array<QRgb, 256>;

/// Draws the points; linear in the view's points plus the raster's pixels. Safe on any thread.
PointRaster RasterizePoints(const RasterRequest& request, const ColourTable& colours);

/// Half the side of a point's square: large when there are few points, one pixel for many.
int DotRadius(std::size_t points);

/// The largest radius of a point that stands for many rules.
inline constexpr int kMostStackRadius = 14;

/// The radius of a point that stands for rules rules, the most at one point being most, among
/// points in all: DotRadius for one rule, growing with the logarithm of rules up to
/// kMostStackRadius for most.
int StackRadius(std::uint32_t rules, std::uint32_t most, std::size_t points);

}  // namespace quorvel::ui
