#pragma once
// A 320x200 true-colour canvas the background pictures are painted on before they are reduced to
// their palette. Colours are red, green, blue in 0..1; shapes are signed distance functions, so
// their edges are smoothed over one pixel.
#include <functional>
#include <span>
#include <vector>

namespace wtp1::picgen {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;
inline constexpr std::size_t kPixelCount = static_cast<std::size_t>(kWidth) * kHeight;

struct Colour {
  double r = 0;
  double g = 0;
  double b = 0;
};

struct Point {
  double x = 0;
  double y = 0;
};

// A colour given in the DAC's 6-bit steps.
Colour rgb6(double r, double g, double b);
Colour mix(Colour a, Colour b, double t);
Colour scaled(Colour c, double factor);

double clamp01(double v);
double smoothstep(double edge0, double edge1, double v);

// A repeatable value in [0, 1) for a lattice point and a seed.
double hash(int x, int y, int seed);
// Smooth noise in [0, 1): one octave, features about one unit apart.
double valueNoise(double x, double y, int seed);
// Several octaves of valueNoise, each half the size and weight of the one before.
double fractalNoise(double x, double y, int seed, int octaves);

// Signed distances: negative inside, in pixels.
using Shape = std::function<double(Point)>;
Shape circle(Point centre, double radius);
Shape ellipse(Point centre, double rx, double ry);
// A segment with round ends, radius r around it.
Shape capsule(Point a, Point b, double radius);
// A segment whose radius runs from ra at a to rb at b.
Shape taperedCapsule(Point a, Point b, double ra, double rb);
Shape polygon(std::vector<Point> corners);
Shape ring(Point centre, double radius, double halfWidth);

struct Box {
  double x0 = 0;
  double y0 = 0;
  double x1 = kWidth;
  double y1 = kHeight;
};

class Canvas {
 public:
  Canvas() : pixels_(kPixelCount) {}

  Colour at(int x, int y) const;
  void set(int x, int y, Colour c);
  void blend(int x, int y, Colour c, double alpha);
  // Every pixel from a function of its centre.
  void fill(const std::function<Colour(Point)>& colourAt);
  // The shape within box, in a colour that may vary over it; opacity scales its cover.
  void paint(const Shape& shape, Box box, const std::function<Colour(Point)>& colourAt,
             double opacity = 1);
  void paint(const Shape& shape, Box box, Colour colour, double opacity = 1);

  std::span<const Colour> pixels() const { return pixels_; }

 private:
  std::vector<Colour> pixels_;
};

}  // namespace wtp1::picgen
