#pragma once
// A 320x200 indexed picture with the few filled shapes the demo scenes are drawn from.
// Coordinates are real numbers; a pixel is painted when its centre lies inside the shape.
#include <cstdint>
#include <span>
#include <vector>

#include "fli/fli_format.hpp"

namespace wtp1::animgen {

struct Point {
  double x = 0;
  double y = 0;
};

class Canvas {
 public:
  Canvas() : pixels_(fli::kPixelCount, 0) {}

  std::uint8_t at(int x, int y) const;
  void put(int x, int y, std::uint8_t colour);
  void fill(std::uint8_t colour);
  // Pixels whose centres lie in [x0, x1) on row y.
  void span(int y, double x0, double x1, std::uint8_t colour);
  void rect(double x0, double y0, double x1, double y1, std::uint8_t colour);
  void ellipse(Point centre, double rx, double ry, std::uint8_t colour);
  void disc(Point centre, double r, std::uint8_t colour) { ellipse(centre, r, r, colour); }
  // Even-odd filled polygon.
  void polygon(std::span<const Point> corners, std::uint8_t colour);
  void line(Point a, Point b, double width, std::uint8_t colour);

  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  std::vector<std::uint8_t>& pixels() { return pixels_; }

 private:
  std::vector<std::uint8_t> pixels_;
};

// The shade of a ramp of `shades` palette entries that a light gives a point: the brightest,
// shades - 1, out to `reach` from the centre, then one less every `step`. Rows count `stretch`
// times over, so a stretch above 1 flattens the glow into a wide ellipse.
struct Glow {
  Point centre;
  int shades = 1;
  double step = 1;
  double reach = 0;
  double stretch = 1;

  double distance(double x, double y) const;
  int shade(double distance) const;
  int shadeAt(double x, double y) const { return shade(distance(x, y)); }
};

// Rotation of a point about a centre, angle in radians (clockwise on screen, y down).
Point rotated(Point p, Point centre, double angle);

// 6-bit colours and ramps between them.
fli::Rgb rgb(int r, int g, int b);
fli::Rgb mix(fli::Rgb a, fli::Rgb b, double t);
void setRamp(fli::Palette& palette, int first, int count, fli::Rgb from, fli::Rgb to);

// A repeatable pseudo-random value in [0, 1) for a position and a seed.
double hashNoise(int x, int y, int seed);

}  // namespace wtp1::animgen
