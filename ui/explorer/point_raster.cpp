/*
 * Draws the points in two passes that share one row-by-row cell index, y * w + x. The first
 * settles which point owns each pixel and notes its colour value; the second turns those values
 * into colours. RasterizePoints sizes and presets the buffers that both passes rely on, so neither
 * checks them.
 */
#include "point_raster.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel::ui {

// A radius r covers 2r + 1 pixels a side, so the squares are 7, 5 or 3 pixels wide.
int DotRadius(std::size_t points) {
  if (points <= 2'000) return 3;
  if (points <= 50'000) return 2;
  return 1;
}

int StackRadius(std::uint32_t rules, std::uint32_t most, std::size_t points) {
  const int base = DotRadius(points);
  // Also keeps log(1) = 0 out of the divisor below. With 1,000 points and a most of 10,000, 10
  // rules have a share of 0.25, which adds 3 to the base of 3 and gives radius 6.
  if (rules <= 1 || most <= 1) return base;
  const double share = std::log(static_cast<double>(rules)) / std::log(static_cast<double>(most));
  return base + static_cast<int>(std::lround((kMostStackRadius - base) * std::min(share, 1.0)));
}

namespace {

// Lies above the negative infinity that marks an untouched cell but below ordinary values, so a
// point without a value takes an empty cell and yields to one that has a value.
constexpr float kNoLift = -std::numeric_limits<float>::max();

/// Gives every cell to the point of the highest colour value whose dot covers it; best holds
/// that value per cell. Of points that stand for several rules the smaller disc wins first, so
/// that none hides another whole.
void PaintOwners(const RasterRequest& request, int w, int h, PointRaster& raster,
                 std::vector<float>& best) {
  const RuleView& view = *request.view;
  const int dot_radius = DotRadius(view.x.size());
  const std::size_t n = view.x.size();
  // Counts are used only when there is one for each point; otherwise all points are plain squares
  // ranked by value.
  const bool stacks = view.stacked.size() == n;
  // Starts above the largest possible radius, so the first disc to reach a cell takes it.
  std::vector<std::uint8_t> best_radius(stacks ? best.size() : 0,
                                        std::numeric_limits<std::uint8_t>::max());
  for (std::size_t i = 0; i < n; ++i) {
    // A count of zero draws nothing.
    if (stacks && view.stacked[i] == 0) continue;
    const int radius = stacks ? StackRadius(view.stacked[i], view.most_stacked, n) : dot_radius;
    const bool disc = radius > dot_radius;
    const double px = request.x_offset + request.x_scale * view.x[i];
    const double py = request.y_offset + request.y_scale * view.y[i];
    // Written as a negation so that NaN coordinates are skipped too, and far-off ones never reach
    // the casts to int. The margin of one radius keeps points whose centre is outside but whose
    // dot reaches in.
    if (!(px >= -radius && py >= -radius && px < w + radius && py < h + radius)) continue;
    const float value = std::isnan(view.colour[i]) ? kNoLift : view.colour[i];
    const int cx = static_cast<int>(px), cy = static_cast<int>(py);
    for (int y = std::max(cy - radius, 0); y <= std::min(cy + radius, h - 1); ++y) {
      for (int x = std::max(cx - radius, 0); x <= std::min(cx + radius, w - 1); ++x) {
        const int dx = x - cx, dy = y - cy;
        // The extra radius rounds the disc's tips: at radius 4 the limit is 20, so (4, 2) is
        // inside, while a limit of 16 would leave (4, 0) as a lone pixel.
        if (disc && dx * dx + dy * dy > radius * radius + radius) continue;
        const std::size_t cell = static_cast<std::size_t>(y) * w + x;
        if (stacks) {
          // A smaller disc takes the cell whatever its value; between equal radii the higher value
          // wins, and a tie stays with the earlier point.
          if (radius > best_radius[cell]) continue;
          if (radius == best_radius[cell] && value <= best[cell]) continue;
          best_radius[cell] = static_cast<std::uint8_t>(radius);
        } else if (value <= best[cell]) {
          continue;
        }
        best[cell] = value;
        raster.owners[cell] = static_cast<std::int32_t>(i);
      }
    }
  }
}

/// Colours every owned cell by its value on the colour scale (grey without a value).
void PaintColours(const RasterRequest& request, const ColourTable& colours, int w, int h,
                  const std::vector<float>& best, PointRaster& raster) {
  const bool has_colour = request.view->has_colour;
  const auto scaled = [&](double v) { return request.log_scale ? std::log(v) : v; };
  const double lower = scaled(request.lift_lower);
  // The floor avoids dividing by zero when both limits are equal. From 1 to 10,000 on a log scale,
  // the value 10 lies a quarter of the way up and gets slot 64; on a linear scale it gets slot 0.
  const double span = std::max(scaled(request.lift_upper) - lower, 1e-12);
  const QRgb no_lift = QColor(0x60, 0x60, 0x60).rgba();
  const auto colour_of = [&](float value) {
    if (!has_colour || value == kNoLift) return no_lift;
    // Clamped before it is rounded: an infinite value lies past the range's end.
    const double slot = (scaled(value) - lower) / span * 255.0;
    // Anything not above zero, NaN included, falls to the first colour, so the index stays within
    // the table.
    return colours[slot >= 255.0 ? 255
                   : slot > 0    ? static_cast<std::size_t>(std::lround(slot))
                                 : 0];
  };
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(raster.image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const std::size_t cell = static_cast<std::size_t>(y) * w + x;
      if (raster.owners[cell] >= 0) line[x] = colour_of(best[cell]);
    }
  }
}

}  // namespace

PointRaster RasterizePoints(const RasterRequest& request, const ColourTable& colours) {
  PointRaster raster{request, QImage(), {}};
  const int w = request.size.width(), h = request.size.height();
  // The result then has a null image and no owners, so callers must check before looking up a
  // pixel.
  if (w <= 0 || h <= 0 || !request.view) return raster;
  const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  raster.owners.assign(cells, -1);
  std::vector<float> best(cells, -std::numeric_limits<float>::infinity());
  PaintOwners(request, w, h, raster, best);
  raster.image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and PaintColours writes only the owned ones.
  raster.image.fill(Qt::transparent);
  PaintColours(request, colours, w, h, best, raster);
  return raster;
}

}  // namespace quorvel::ui
