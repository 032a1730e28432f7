/*
 * Supplies the colour arithmetic, repeatable noise and shapes that pictures are painted with, and
 * the canvas that receives them. A shape is a closure returning the signed distance from a point
 * to its edge; Canvas::paint evaluates it at pixel centres, turns the distance into a cover and
 * blends the colour in by that amount. Painting goes through blend and set to the one pixel array,
 * so later calls lie on top of earlier ones and their order matters.
 */
#include "picgen/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/hash_noise.hpp"

namespace wtp1::picgen {

namespace {

double length(double x, double y) {
  return std::hypot(x, y);
}

// Gives the place on the segment nearest to p, as a fraction of the way from a to b. For a = (0,
// 0), b = (10, 0) and p = (4, 3) it is 40 / 100 = 0.4; points beyond an end are clamped to that
// end.
double segmentParameter(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double squared = dx * dx + dy * dy;
  // Both ends coincide, so any fraction names the same point and the division by zero is avoided.
  if (squared == 0) return 0;
  return std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / squared, 0.0, 1.0);
}

}  // namespace

Colour rgb6(double r, double g, double b) {
  return {r / 63, g / 63, b / 63};
}

Colour mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour scaled(Colour c, double factor) {
  return {c.r * factor, c.g * factor, c.b * factor};
}

double clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}

// The edges must differ. With edge0 above edge1 the ramp falls instead of rising.
double smoothstep(double edge0, double edge1, double v) {
  const double t = clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

double hash(int x, int y, int seed) {
  return tools::hashNoise(x, y, seed);
}

// Blends the hashes of the four surrounding lattice points. Using floor instead of a plain cast
// keeps the fractions in 0..1 left of zero too: x = -0.25 lies in cell -1 at 0.75. Smoothing the
// fractions makes the slope zero at cell borders, so no creases show there.
double valueNoise(double x, double y, int seed) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  const double tx = smoothstep(0, 1, x - fx);
  const double ty = smoothstep(0, 1, y - fy);
  const double top = hash(ix, iy, seed) + (hash(ix + 1, iy, seed) - hash(ix, iy, seed)) * tx;
  const double bottom =
      hash(ix, iy + 1, seed) + (hash(ix + 1, iy + 1, seed) - hash(ix, iy + 1, seed)) * tx;
  return top + (bottom - top) * ty;
}

// Dividing by the summed weights keeps the range of a single octave: three octaves weigh 0.5 +
// 0.25 + 0.125 = 0.875. At least one octave is required. The seed changes per octave so that the
// layers do not repeat the same lattice values.
double fractalNoise(double x, double y, int seed, int octaves) {
  double sum = 0;
  double weight = 0.5;
  double total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += weight * valueNoise(x, y, seed + 101 * i);
    total += weight;
    x *= 2;
    y *= 2;
    weight /= 2;
  }
  return sum / total;
}

Shape circle(Point centre, double radius) {
  return [=](Point p) { return length(p.x - centre.x, p.y - centre.y) - radius; };
}

// An estimate of the distance, since an ellipse has no simple exact formula. With radii 10 and 5,
// the point 20 right of the centre gives k0 = 2 and k1 = 0.2, hence 2 * 1 / 0.2 = 10. At the
// centre k1 is zero and the smaller radius is used.
Shape ellipse(Point centre, double rx, double ry) {
  return [=](Point p) {
    const double x = p.x - centre.x;
    const double y = p.y - centre.y;
    const double k0 = length(x / rx, y / ry);
    const double k1 = length(x / (rx * rx), y / (ry * ry));
    if (k1 == 0) return -std::min(rx, ry);
    return k0 * (k0 - 1) / k1;
  };
}

Shape capsule(Point a, Point b, double radius) {
  return taperedCapsule(a, b, radius, radius);
}

Shape taperedCapsule(Point a, Point b, double ra, double rb) {
  return [=](Point p) {
    const double t = segmentParameter(p, a, b);
    const double cx = a.x + (b.x - a.x) * t;
    const double cy = a.y + (b.y - a.y) * t;
    return length(p.x - cx, p.y - cy) - (ra + (rb - ra) * t);
  };
}

// The outline closes itself, as j starts at the last corner. Distance comes from the nearest edge,
// the sign from counting the edges crossed by a ray to the right: an odd count means inside.
Shape polygon(std::vector<Point> corners) {
  return [corners = std::move(corners)](Point p) {
    double nearest = 1e18;
    bool inside = false;
    for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
      const Point a = corners[j];
      const Point b = corners[i];
      const double t = segmentParameter(p, a, b);
      nearest =
          std::min(nearest, length(p.x - (a.x + (b.x - a.x) * t), p.y - (a.y + (b.y - a.y) * t)));
      // Treating one end of each edge as open counts a corner shared by two edges correctly, and
      // rules out horizontal edges before the division by b.y - a.y.
      if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) {
        inside = !inside;
      }
    }
    return inside ? -nearest : nearest;
  };
}

Shape ring(Point centre, double radius, double halfWidth) {
  return [=](Point p) {
    return std::abs(length(p.x - centre.x, p.y - centre.y) - radius) - halfWidth;
  };
}

// Reading outside the canvas returns the nearest border pixel, whereas set ignores such positions.
Colour Canvas::at(int x, int y) const {
  x = std::clamp(x, 0, kWidth - 1);
  y = std::clamp(y, 0, kHeight - 1);
  return pixels_[static_cast<std::size_t>(y * kWidth + x)];
}

void Canvas::set(int x, int y, Colour c) {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
  pixels_[static_cast<std::size_t>(y * kWidth + x)] = c;
}

void Canvas::blend(int x, int y, Colour c, double alpha) {
  if (alpha <= 0) return;
  set(x, y, mix(at(x, y), c, std::min(alpha, 1.0)));
}

void Canvas::fill(const std::function<Colour(Point)>& colourAt) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) set(x, y, colourAt({x + 0.5, y + 0.5}));
  }
}

// Pixels outside the widened box are never tested, so the box must enclose the shape or it is cut
// off. The extra pixel on each side leaves room for the soft edge, which reaches half a pixel
// beyond the outline.
void Canvas::paint(const Shape& shape, Box box, const std::function<Colour(Point)>& colourAt,
                   double opacity) {
  const int x0 = std::max(0, static_cast<int>(std::floor(box.x0)) - 1);
  const int y0 = std::max(0, static_cast<int>(std::floor(box.y0)) - 1);
  const int x1 = std::min(kWidth, static_cast<int>(std::ceil(box.x1)) + 1);
  const int y1 = std::min(kHeight, static_cast<int>(std::ceil(box.y1)) + 1);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Point centre{x + 0.5, y + 0.5};
      // A centre half a pixel or more inside is fully covered, one on the outline by half, and one
      // half a pixel outside not at all.
      const double cover = clamp01(0.5 - shape(centre));
      if (cover > 0) blend(x, y, colourAt(centre), cover * opacity);
    }
  }
}

void Canvas::paint(const Shape& shape, Box box, Colour colour, double opacity) {
  paint(
      shape, box, [colour](Point) { return colour; }, opacity);
}

}  // namespace wtp1::picgen
