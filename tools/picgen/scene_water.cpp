// "wasser.bmp": deep water with light falling in from above, weed and rocks on the floor, a few
// fish and rising bubbles. Lists and help pages cover almost the whole screen, so the water stays
// dark everywhere and everything in it is only a little lighter or darker than the water.
#include <cmath>

#include "picgen/picture.hpp"

namespace wtp1::picgen {

namespace {

Colour water(Point p) {
  const double depth = p.y / kHeight;
  const Colour shallow = rgb6(5, 17, 30);
  const Colour deep = rgb6(1, 5, 15);
  Colour c = mix(shallow, deep, std::pow(depth, 0.8));
  // Rays from a sun above the upper left, fading with depth.
  const double angle = std::atan2(p.x + 60, p.y + 120);
  const double bands = 0.5 + 0.5 * std::sin(angle * 38 + 3 * valueNoise(angle * 9, 0.5, 11));
  const double ray = std::pow(bands, 6) * std::pow(1 - depth, 2.2);
  c = mix(c, rgb6(12, 30, 38), 0.55 * ray);
  // Rippled light just under the surface.
  const double n = fractalNoise(p.x / 26, p.y / 9, 5, 3);
  const double ripple = std::pow(1 - std::abs(2 * n - 1), 8) * smoothstep(60, 0, p.y);
  return mix(c, rgb6(14, 32, 40), 0.45 * ripple);
}

double floorLevel(double x) {
  return 186 + 4 * std::sin(x / 23) + 3 * std::sin(x / 9 + 1.3);
}

void paintFloor(Canvas& canvas) {
  canvas.paint([](Point p) { return floorLevel(p.x) - p.y; }, {0, 176, kWidth, kHeight},
               [](Point p) {
                 const double grain = fractalNoise(p.x / 3, p.y / 2, 21, 2);
                 return mix(rgb6(9, 9, 8), rgb6(4, 5, 7), grain);
               });
  const struct {
    Point centre;
    double rx, ry;
  } rocks[] = {{{18, 192}, 30, 16}, {{46, 196}, 18, 9}, {{300, 188}, 34, 20}, {{262, 197}, 16, 8}};
  for (const auto& r : rocks) {
    canvas.paint(ellipse(r.centre, r.rx, r.ry),
                 {r.centre.x - r.rx, r.centre.y - r.ry, r.centre.x + r.rx, r.centre.y + r.ry},
                 [r](Point p) {
                   const double light = clamp01((r.centre.y - p.y) / r.ry * 0.5 + 0.5);
                   const double n = fractalNoise(p.x / 6, p.y / 5, 31, 3);
                   return mix(rgb6(3, 4, 7), rgb6(9, 12, 16), light * 0.7 + n * 0.3);
                 });
  }
}

// A strand of weed: a chain of tapering pieces that sways with its height.
void paintWeed(Canvas& canvas, double rootX, double height, double sway, int seed) {
  constexpr int kPieces = 14;
  Point previous{rootX, floorLevel(rootX) + 4};
  for (int i = 1; i <= kPieces; ++i) {
    const double t = static_cast<double>(i) / kPieces;
    const Point next{rootX + sway * std::sin(t * 3.2 + seed) * t,
                     floorLevel(rootX) + 4 - height * t};
    const double r0 = 3.2 * (1 - (t - 1.0 / kPieces)) + 0.6;
    const double r1 = 3.2 * (1 - t) + 0.6;
    canvas.paint(taperedCapsule(previous, next, r0, r1),
                 {std::min(previous.x, next.x) - 5, next.y - 5, std::max(previous.x, next.x) + 5,
                  previous.y + 5},
                 [t](Point) { return mix(rgb6(2, 10, 6), rgb6(5, 17, 10), t); });
    previous = next;
  }
}

// A fish seen from the side, heading left or right; a little darker than the water around it.
void paintFish(Canvas& canvas, Point centre, double length, bool toLeft) {
  const double dir = toLeft ? -1 : 1;
  const Colour back = rgb6(2, 8, 17);
  const Colour belly = rgb6(8, 16, 24);
  const double half = length / 2;
  const Box box{centre.x - length, centre.y - length, centre.x + length, centre.y + length};
  const Point tailRoot{centre.x - dir * half * 0.85, centre.y};
  canvas.paint(polygon({tailRoot,
                        {tailRoot.x - dir * length * 0.35, centre.y - length * 0.25},
                        {tailRoot.x - dir * length * 0.28, centre.y},
                        {tailRoot.x - dir * length * 0.35, centre.y + length * 0.25}}),
               box, back);
  canvas.paint(ellipse(centre, half, length * 0.2), box, [&](Point p) {
    return mix(back, belly, smoothstep(centre.y - length * 0.05, centre.y + length * 0.2, p.y));
  });
  canvas.paint(circle({centre.x + dir * half * 0.6, centre.y - length * 0.04}, length * 0.04), box,
               rgb6(12, 20, 26));
}

void paintBubble(Canvas& canvas, Point centre, double radius) {
  const Box box{centre.x - radius - 1, centre.y - radius - 1, centre.x + radius + 1,
                centre.y + radius + 1};
  canvas.paint(circle(centre, radius), box, rgb6(8, 22, 32), 0.25);
  canvas.paint(ring(centre, radius - 0.4, 0.45), box, rgb6(12, 28, 36), 0.6);
  canvas.paint(circle({centre.x - radius * 0.35, centre.y - radius * 0.35}, radius * 0.28), box,
               rgb6(14, 30, 38), 0.7);
}

}  // namespace

Canvas paintWater() {
  Canvas canvas;
  canvas.fill(water);
  const struct {
    double x, height, sway;
  } weeds[] = {{6, 92, 9},      {14, 64, -7},  {27, 118, 12}, {38, 56, 6},   {58, 40, -5},
               {132, 34, 5},    {141, 48, -6}, {236, 38, 5},  {272, 70, -8}, {284, 104, 10},
               {297, 136, -12}, {309, 86, 7},  {316, 60, -6}};
  int seed = 1;
  for (const auto& w : weeds) paintWeed(canvas, w.x, w.height, w.sway, seed++);
  paintFloor(canvas);
  paintFish(canvas, {92, 64}, 30, false);
  paintFish(canvas, {118, 76}, 22, false);
  paintFish(canvas, {232, 122}, 38, true);
  paintFish(canvas, {176, 150}, 18, true);
  for (int i = 0; i < 28; ++i) {
    const double column = i < 14 ? 44 + 6 * std::sin(i * 0.9) : 252 + 5 * std::sin(i * 1.3);
    const double y = 20 + 160 * hash(i, 3, 77);
    paintBubble(canvas, {column + 10 * (hash(i, 4, 77) - 0.5), y}, 1.4 + 2.6 * hash(i, 5, 77));
  }
  return canvas;
}

}  // namespace wtp1::picgen
