// "tobel.bmp": looking along a wooded ravine. Rock walls with firs close in from both sides, a
// strip of misty sky between them at the top, a stream running towards the viewer below. The
// opening title is typed down the left wall and its credits across the floor, so walls and floor
// stay dark; only the sky between the walls is light.
#include <cmath>
#include <vector>

#include "picgen/picture.hpp"

namespace wtp1::picgen {

namespace {

constexpr double kFloorTop = 108;  // where the ravine floor meets the far end of the sky

double leftWallEdge(double y) {
  if (y < kFloorTop) return 94 + 0.5 * y + 12 * (fractalNoise(y / 16, 1.5, 3, 3) - 0.5);
  return 148 - (y - kFloorTop) * 1.35 + 6 * (fractalNoise(y / 12, 4.5, 13, 2) - 0.5);
}

double rightWallEdge(double y) {
  if (y < kFloorTop) return 238 - 0.58 * y + 12 * (fractalNoise(y / 16, 2.5, 4, 3) - 0.5);
  return 178 + (y - kFloorTop) * 1.3 + 6 * (fractalNoise(y / 12, 5.5, 14, 2) - 0.5);
}

double streamCentre(double y) {
  const double t = y - kFloorTop;
  return 163 + 12 * std::sin(t / 21) + 0.12 * t;
}

double streamHalfWidth(double y) {
  return 1.5 + (y - kFloorTop) * 0.3;
}

Colour sky(Point p) {
  const double t = p.y / kFloorTop;
  Colour c = mix(rgb6(34, 42, 50), rgb6(40, 46, 46), t);
  const double cloud = fractalNoise(p.x / 40, p.y / 14, 8, 4);
  return mix(c, rgb6(48, 52, 54), 0.5 * smoothstep(0.5, 0.8, cloud));
}

Colour rock(Point p, bool left) {
  // Layers slanting down towards the ravine, broken by cracks.
  const double slant = left ? p.y - 0.45 * p.x : p.y + 0.45 * p.x;
  const double strata = fractalNoise(p.x / 30, slant / 5, left ? 41 : 42, 4);
  const double crack = std::pow(1 - std::abs(2 * fractalNoise(p.x / 9, p.y / 40, 43, 2) - 1), 20);
  const double moss = smoothstep(0.55, 0.7, fractalNoise(p.x / 14, p.y / 12, 44, 3));
  Colour c = mix(rgb6(9, 9, 9), rgb6(21, 20, 18), strata);
  c = mix(c, rgb6(10, 17, 8), 0.75 * moss);
  return mix(c, rgb6(4, 4, 4), 0.5 * crack);
}

// Moss and ferns, clumped, with gravel along the water.
Colour floorColour(Point p, double fromWater) {
  const double n = fractalNoise(p.x / 7, p.y / 4, 51, 3);
  const double clump = smoothstep(0.5, 0.62, fractalNoise(p.x / 9, p.y / 4, 52, 3));
  Colour c = mix(rgb6(4, 7, 4), rgb6(10, 14, 7), n);
  c = mix(c, mix(rgb6(3, 7, 3), rgb6(12, 22, 9), fractalNoise(p.x / 2, p.y / 2, 53, 2)), clump);
  const double gravelWidth = 2 + 0.08 * (p.y - kFloorTop);
  if (fromWater < gravelWidth) {
    const double speckle = hash(static_cast<int>(p.x), static_cast<int>(p.y), 54);
    c = mix(rgb6(10, 10, 9), rgb6(19, 18, 16), speckle);
  }
  return c;
}

Colour stream(Point p) {
  const double ripple = fractalNoise(p.x / 10, p.y / 2.5, 61, 3);
  const double depth = (p.y - kFloorTop) / (kHeight - kFloorTop);
  const Colour base = mix(rgb6(18, 24, 26), rgb6(10, 15, 18), depth);
  return mix(base, rgb6(22, 30, 32), smoothstep(0.6, 0.85, ripple));
}

void paintWallsAndFloor(Canvas& canvas) {
  canvas.fill([&](Point p) {
    if (p.x < leftWallEdge(p.y)) return rock(p, true);
    if (p.x > rightWallEdge(p.y)) return rock(p, false);
    if (p.y < kFloorTop) return canvas.at(static_cast<int>(p.x), static_cast<int>(p.y));
    const double away = std::abs(p.x - streamCentre(p.y)) - streamHalfWidth(p.y);
    const Colour ground = away < 0 ? stream(p) : floorColour(p, away);
    return mix(ground, rgb6(36, 40, 40), 0.55 * smoothstep(134, kFloorTop, p.y));
  });
}

// A fir: stacked tiers that widen downwards, lit from the sky side.
void paintFir(Canvas& canvas, Point base, double height, double haze, int seed) {
  const double width = height * 0.34;
  constexpr int kTiers = 6;
  std::vector<Point> outline{{base.x, base.y - height}};
  std::vector<Point> rightSide;
  for (int i = 1; i <= kTiers; ++i) {
    const double t = static_cast<double>(i) / kTiers;
    const double y = base.y - height + height * 0.9 * t;
    const double w = width * t * (0.85 + 0.3 * hash(i, seed, 5));
    outline.push_back({base.x - w, y});
    if (i < kTiers) outline.push_back({base.x - w * 0.45, y - height * 0.03});
    rightSide.push_back({base.x + w, y});
    if (i < kTiers) rightSide.push_back({base.x + w * 0.45, y - height * 0.03});
  }
  outline.insert(outline.end(), rightSide.rbegin(), rightSide.rend());
  const Box box{base.x - width - 2, base.y - height - 2, base.x + width + 2, base.y + 2};
  const Colour far = rgb6(22, 28, 30);
  canvas.paint(capsule({base.x, base.y - height * 0.2}, {base.x, base.y}, height * 0.03), box,
               mix(rgb6(6, 4, 3), far, haze));
  canvas.paint(polygon(outline), box, [&](Point p) {
    const double side = clamp01(0.5 + (p.x - base.x) / (2 * width));
    const double needles = fractalNoise(p.x / 2.5, p.y / 2.5, seed, 2);
    const Colour near = mix(rgb6(3, 9, 5), rgb6(9, 20, 10), 0.6 * side + 0.4 * needles);
    return mix(near, far, haze);
  });
}

void paintDistantForest(Canvas& canvas) {
  for (int layer = 0; layer < 3; ++layer) {
    const double haze = 0.8 - 0.25 * layer;
    for (int i = 0; i < 26; ++i) {
      const double x = 120 + 90 * hash(i, layer, 71);
      const double y = 90 + 8 * layer + 6 * hash(i, layer, 72);
      if (x < leftWallEdge(y) - 4 || x > rightWallEdge(y) + 4) continue;
      paintFir(canvas, {x, y + 6}, 10 + 6 * layer + 6 * hash(i, layer, 73), haze, 80 + i);
    }
  }
}

// Thickening towards the far end, where the sky meets the floor.
void paintMist(Canvas& canvas) {
  for (int y = 50; y < static_cast<int>(kFloorTop); ++y) {
    const double alpha = 0.55 * smoothstep(50, kFloorTop - 2, y + 0.5);
    for (int x = 0; x < kWidth; ++x) canvas.blend(x, y, rgb6(42, 46, 46), alpha);
  }
}

void paintFirsOnTheWalls(Canvas& canvas) {
  // Along ledges that run down each wall towards the viewer, growing as they come closer.
  for (int i = 0; i < 22; ++i) {
    const double t = hash(i, 1, 91);
    const double y = 20 + 170 * t;
    const double x = leftWallEdge(y) - 4 - 50 * hash(i, 2, 91) * t;
    paintFir(canvas, {x, y}, 14 + 40 * t, 0.15 * (1 - t), 100 + i);
  }
  for (int i = 0; i < 22; ++i) {
    const double t = hash(i, 3, 91);
    const double y = 20 + 170 * t;
    const double x = rightWallEdge(y) + 4 + 50 * hash(i, 4, 91) * t;
    paintFir(canvas, {x, y}, 14 + 40 * t, 0.15 * (1 - t), 200 + i);
  }
}

void paintBoulders(Canvas& canvas) {
  for (int i = 0; i < 9; ++i) {
    const double y = 124 + 72 * hash(i, 1, 95);
    const double side = hash(i, 2, 95) < 0.5 ? -1 : 1;
    const double x = streamCentre(y) + side * streamHalfWidth(y) * (0.3 + 1.1 * hash(i, 3, 95));
    const double r = 1.5 + 0.09 * (y - kFloorTop) * (0.4 + 0.9 * hash(i, 4, 95));
    canvas.paint(ellipse({x, y}, r * (1.2 + 0.5 * hash(i, 5, 95)), r),
                 {x - 2 * r, y - 2 * r, x + 2 * r, y + 2 * r}, [=](Point p) {
                   const double light = clamp01(0.5 + (y - p.y) / (2 * r));
                   const double grain = fractalNoise(p.x / 2, p.y / 2, 96 + i, 2);
                   return mix(rgb6(6, 7, 7), rgb6(19, 20, 18), 0.75 * light + 0.25 * grain);
                 });
  }
}

// Where wall and floor meet, firs hide the seam, larger as they come closer.
void paintFirsAlongTheFloor(Canvas& canvas) {
  for (int i = 0; i < 16; ++i) {
    const double y = kFloorTop + 6 + 88 * i / 15.0;
    const double t = (y - kFloorTop) / (kHeight - kFloorTop);
    const double size = 16 + 44 * t;
    paintFir(canvas, {leftWallEdge(y) + 2 + 6 * hash(i, 1, 97) * t, y},
             size * (0.8 + 0.4 * hash(i, 2, 97)), 0, 400 + i);
    paintFir(canvas, {rightWallEdge(y) - 2 - 6 * hash(i, 3, 97) * t, y},
             size * (0.8 + 0.4 * hash(i, 4, 97)), 0, 500 + i);
  }
}

}  // namespace

Canvas paintRavine() {
  Canvas canvas;
  canvas.fill(sky);
  paintDistantForest(canvas);
  paintMist(canvas);
  paintWallsAndFloor(canvas);
  paintBoulders(canvas);
  paintFirsOnTheWalls(canvas);
  paintFirsAlongTheFloor(canvas);
  // Two tall firs at the edges frame the view.
  paintFir(canvas, {8, 206}, 200, 0, 301);
  paintFir(canvas, {314, 206}, 186, 0, 302);
  return canvas;
}

}  // namespace wtp1::picgen
