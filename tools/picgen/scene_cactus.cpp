// "kaktus.bmp": a saguaro in the desert at nightfall, mesas on the horizon, the moon rising. The
// hiscore list takes the middle of the screen, so the saguaro stands at the right edge, the moon
// and the small cacti at the left, and the sky behind the list stays dark.
#include <algorithm>
#include <cmath>
#include <vector>

#include "picgen/picture.hpp"

namespace wtp1::picgen {

namespace {

constexpr double kHorizon = 150;

Colour sky(Point p) {
  const Colour c = mix(rgb6(3, 4, 16), rgb6(14, 9, 26), smoothstep(0, 110, p.y));
  return mix(c, rgb6(28, 14, 26), smoothstep(100, kHorizon, p.y));
}

// Where the screens put text, with a little room around it.
bool behindText(double x, double y) {
  return (y > 7 && y < 28 && x > 13 && x < 306) || (y > 32 && y < 165 && x > 37 && x < 266) ||
         y > 170;
}

void paintStars(Canvas& canvas) {
  for (int i = 0; i < 90; ++i) {
    const double x = 320 * hash(i, 1, 7);
    const double y = 140 * hash(i, 2, 7);
    if (behindText(x, y)) continue;
    canvas.blend(static_cast<int>(x), static_cast<int>(y), rgb6(50, 50, 58),
                 (0.4 + 0.6 * hash(i, 3, 7)) * smoothstep(140, 60, y));
  }
}

void paintMoon(Canvas& canvas) {
  const Point centre{22, 50};
  const double r = 10.5;
  canvas.paint(circle(centre, r + 5), {5, 33, 39, 67}, rgb6(26, 24, 34), 0.35);
  canvas.paint(circle(centre, r), {10, 38, 34, 62}, [=](Point p) {
    const double maria = smoothstep(0.55, 0.7, fractalNoise(p.x / 4, p.y / 4, 9, 3));
    return mix(rgb6(60, 58, 48), rgb6(46, 44, 38), maria);
  });
}

void paintMesas(Canvas& canvas) {
  const auto skyline = [](double x) {
    const double plateau = smoothstep(60, 70, x) * smoothstep(150, 140, x) * 16 +
                           smoothstep(196, 204, x) * smoothstep(250, 240, x) * 10;
    return kHorizon - 4 - plateau - 3 * fractalNoise(x / 8, 0.5, 15, 2);
  };
  canvas.paint([skyline](Point p) { return skyline(p.x) - p.y; }, {0, 120, kWidth, kHorizon + 8},
               [](Point p) {
                 return mix(rgb6(16, 8, 18), rgb6(20, 10, 20), smoothstep(128, kHorizon, p.y));
               });
}

void paintGround(Canvas& canvas) {
  canvas.paint([](Point p) { return kHorizon + 2 * std::sin(p.x / 31) - p.y; },
               {0, kHorizon - 3, kWidth, kHeight},
               [](Point p) {
                 const double dunes = fractalNoise(p.x / 40, p.y / 6, 17, 3);
                 const double grain = hash(static_cast<int>(p.x), static_cast<int>(p.y), 18);
                 const Colour c =
                     mix(rgb6(20, 12, 14), rgb6(12, 7, 10), smoothstep(kHorizon, kHeight, p.y));
                 return mix(c, rgb6(24, 15, 14), 0.5 * dunes + 0.15 * grain);
               });
}

// Ribs follow the outline, so they run along every limb and round every bend; the moon lights
// the left side.
Colour cactusSkin(const Shape& shape, Point p) {
  constexpr double kStep = 0.7;
  const double d = shape(p);
  const double gx = shape({p.x + kStep, p.y}) - shape({p.x - kStep, p.y});
  const double gy = shape({p.x, p.y + kStep}) - shape({p.x, p.y - kStep});
  const double norm = std::max(1e-6, std::hypot(gx, gy));
  const double light = clamp01(0.5 + 0.6 * (-0.85 * gx - 0.5 * gy) / norm);
  const double rib = 0.5 + 0.5 * std::cos(d * 2.1);
  const Colour c = mix(rgb6(3, 9, 6), rgb6(12, 26, 13), light);
  return mix(c, rgb6(2, 6, 4), 0.4 * (1 - rib));
}

Shape unionOf(std::vector<Shape> parts) {
  return [parts = std::move(parts)](Point p) {
    double d = 1e9;
    for (const Shape& part : parts) d = std::min(d, part(p));
    return d;
  };
}

void paintSaguaro(Canvas& canvas) {
  canvas.paint(ellipse({291, 172}, 22, 3.5), {266, 166, 316, 178}, rgb6(8, 4, 8), 0.8);
  const Shape saguaro = unionOf({
      capsule({291, 171}, {291, 48}, 11),
      capsule({286, 124}, {276, 122}, 5.5),
      capsule({276, 122}, {272, 114}, 5.5),
      capsule({272, 114}, {272, 80}, 6),
      capsule({296, 106}, {306, 104}, 5),
      capsule({306, 104}, {310, 96}, 5),
      capsule({310, 96}, {310, 64}, 5.5),
  });
  canvas.paint(saguaro, {264, 36, 318, 172}, [&](Point p) { return cactusSkin(saguaro, p); });
  // Spines catching the moonlight on the lit side.
  for (int i = 0; i < 90; ++i) {
    const double y = 40 + 130 * hash(i, 1, 27);
    const double x = 280 + 12 * hash(i, 2, 27);
    if (saguaro({x, y}) < -1)
      canvas.blend(static_cast<int>(x), static_cast<int>(y), rgb6(30, 34, 26), 0.5);
  }
}

void paintSmallCacti(Canvas& canvas) {
  // A barrel cactus and a prickly pear at the left.
  const Shape barrel = ellipse({26, 162}, 9, 10);
  canvas.paint(barrel, {16, 151, 36, 173}, [&](Point p) { return cactusSkin(barrel, p); });
  const Shape pear =
      unionOf({ellipse({8, 158}, 6, 9), ellipse({4, 144}, 5, 7), ellipse({14, 146}, 4.5, 6.5)});
  canvas.paint(pear, {0, 136, 22, 168}, [&](Point p) { return cactusSkin(pear, p); });
  // A few dark stones and tufts on the ground.
  for (int i = 0; i < 12; ++i) {
    const double x = 320 * hash(i, 1, 29);
    const double y = 192 + 7 * hash(i, 2, 29);
    canvas.paint(ellipse({x, y}, 3 + 3 * hash(i, 3, 29), 1.6), {x - 7, y - 3, x + 7, y + 3},
                 rgb6(7, 5, 7));
  }
}

}  // namespace

Canvas paintCactus() {
  Canvas canvas;
  canvas.fill(sky);
  paintStars(canvas);
  paintMoon(canvas);
  paintMesas(canvas);
  paintGround(canvas);
  paintSaguaro(canvas);
  paintSmallCacti(canvas);
  return canvas;
}

}  // namespace wtp1::picgen
