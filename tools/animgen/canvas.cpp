/*
 * Paints filled shapes into an indexed picture and works out the colours and light levels used
 * with it. The shapes come down to span(), which paints one row: rect, ellipse and polygon find
 * its ends for each row, and line passes a rectangle to polygon, or a disc when it has no length.
 * Shapes are clipped to the picture, so callers may place them partly or wholly outside. Later
 * calls paint over earlier ones.
 */
#include "animgen/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "common/hash_noise.hpp"

namespace wtp1::animgen {
namespace {

// Pixel i has its centre at i + 0.5, so 2.5 gives 2 and 2.6 gives 3. Used for both ends of a range
// it makes the end exclusive, and rectangles that share an edge neither overlap nor leave a gap.
int firstCentreAtOrAfter(double x) {
  return static_cast<int>(std::ceil(x - 0.5));
}

}  // namespace

std::uint8_t Canvas::at(int x, int y) const {
  if (x < 0 || x >= fli::kWidth || y < 0 || y >= fli::kHeight) return 0;
  return pixels_[static_cast<std::size_t>(y * fli::kWidth + x)];
}

void Canvas::put(int x, int y, std::uint8_t colour) {
  if (x < 0 || x >= fli::kWidth || y < 0 || y >= fli::kHeight) return;
  pixels_[static_cast<std::size_t>(y * fli::kWidth + x)] = colour;
}

void Canvas::fill(std::uint8_t colour) {
  std::ranges::fill(pixels_, colour);
}

void Canvas::span(int y, double x0, double x1, std::uint8_t colour) {
  if (y < 0 || y >= fli::kHeight) return;
  const int from = std::max(0, firstCentreAtOrAfter(x0));
  const int to = std::min(fli::kWidth, firstCentreAtOrAfter(x1));
  if (from >= to) return;
  const auto row = pixels_.begin() + y * fli::kWidth;
  std::fill(row + from, row + to, colour);
}

void Canvas::rect(double x0, double y0, double x1, double y1, std::uint8_t colour) {
  const int from = std::max(0, firstCentreAtOrAfter(y0));
  const int to = std::min(fli::kHeight, firstCentreAtOrAfter(y1));
  for (int y = from; y < to; ++y) span(y, x0, x1, colour);
}

void Canvas::ellipse(Point centre, double rx, double ry, std::uint8_t colour) {
  if (rx <= 0 || ry <= 0) return;
  const int from = std::max(0, firstCentreAtOrAfter(centre.y - ry));
  const int to = std::min(fli::kHeight, firstCentreAtOrAfter(centre.y + ry));
  for (int y = from; y < to; ++y) {
    const double dy = (y + 0.5 - centre.y) / ry;
    // A row centre exactly on the rim has no width, and a value above 1 would put a negative
    // number under the root.
    if (dy * dy >= 1) continue;
    const double half = rx * std::sqrt(1 - dy * dy);
    span(y, centre.x - half, centre.x + half, colour);
  }
}

void Canvas::polygon(std::span<const Point> corners, std::uint8_t colour) {
  if (corners.size() < 3) return;
  double top = corners[0].y;
  double bottom = corners[0].y;
  for (const Point& p : corners) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  std::vector<double> crossings;
  const int from = std::max(0, firstCentreAtOrAfter(top));
  const int to = std::min(fli::kHeight, firstCentreAtOrAfter(bottom));
  for (int y = from; y < to; ++y) {
    const double centreY = y + 0.5;
    crossings.clear();
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const Point& a = corners[i];
      const Point& b = corners[(i + 1) % corners.size()];
      // Using <= for both ends counts a corner lying on the row's centre consistently and skips
      // level edges, so b.y - a.y is never zero here and the crossings come in pairs.
      if ((a.y <= centreY) != (b.y <= centreY)) {
        crossings.push_back(a.x + (centreY - a.y) * (b.x - a.x) / (b.y - a.y));
      }
    }
    std::ranges::sort(crossings);
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      span(y, crossings[i], crossings[i + 1], colour);
    }
  }
}

void Canvas::line(Point a, Point b, double width, std::uint8_t colour) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length = std::hypot(dx, dy);
  if (length == 0) {
    disc(a, width / 2, colour);
    return;
  }
  const double nx = -dy / length * width / 2;
  const double ny = dx / length * width / 2;
  const Point quad[] = {
      {a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
  polygon(quad, colour);
}

double Glow::distance(double x, double y) const {
  return std::hypot(x - centre.x, (y - centre.y) * stretch);
}

int Glow::shade(double distance) const {
  // With 16 shades, step 13 and reach 90, a distance of 102 gives 15, 103 gives 14 and 400 gives
  // -8, clamped to 0. step must not be zero.
  return std::clamp(shades - 1 - static_cast<int>((distance - reach) / step), 0, shades - 1);
}

Point rotated(Point p, Point centre, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double dx = p.x - centre.x;
  const double dy = p.y - centre.y;
  return {centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
}

fli::Rgb rgb(int r, int g, int b) {
  const auto clamp = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 63)); };
  return {clamp(r), clamp(g), clamp(b)};
}

fli::Rgb mix(fli::Rgb a, fli::Rgb b, double t) {
  const auto channel = [&](std::size_t i) {
    return static_cast<int>(std::lround(a[i] + (b[i] - a[i]) * t));
  };
  return rgb(channel(0), channel(1), channel(2));
}

void setRamp(fli::Palette& palette, int first, int count, fli::Rgb from, fli::Rgb to) {
  for (int i = 0; i < count; ++i) {
    // A single entry takes the from colour, which avoids 0 / 0; otherwise both ends are exact, as
    // in 0, 0.5 and 1 for three entries.
    palette[static_cast<std::size_t>(first + i)] =
        mix(from, to, count == 1 ? 0.0 : static_cast<double>(i) / (count - 1));
  }
}

double hashNoise(int x, int y, int seed) {
  return tools::hashNoise(x, y, seed);
}

}  // namespace wtp1::animgen
