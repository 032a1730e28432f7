// "vogel.bmp": a gull gliding towards the viewer against a sunset, hills below. The title stands
// in the night-blue top of the sky, the menu line on the dark hills; the glow and the bird fill the
// middle, where no text goes.
#include <cmath>
#include <vector>

#include "picgen/picture.hpp"

namespace wtp1::picgen {

namespace {

// Builds one canvas back to front: a sky gradient with a glow fills it, then each layer paints
// over the last. The order matters, because the hills must cover the sun's lower part and the
// birds must come on top. Shapes are functions of a point that go negative inside, and the canvas
// paints them within a given box. The sun's centre is shared by the glow and the disc, so moving
// it moves both.
constexpr Point kSun{160, 139};

Colour sky(Point p) {
  struct Stop {
    double y;
    Colour colour;
  };
  const Stop stops[] = {{0, rgb6(2, 3, 14)},     {56, rgb6(9, 7, 25)},    {88, rgb6(28, 13, 30)},
                        {118, rgb6(50, 23, 24)}, {140, rgb6(61, 38, 18)}, {160, rgb6(63, 48, 22)}};
  Colour c = stops[0].colour;
  // Finds the first stop below the point and blends from the one before it. At y = 72 that is the
  // stop at 88, halfway from 56, so both colours count equally. Past the last stop, at 160, its
  // colour simply stays.
  for (std::size_t i = 1; i < std::size(stops); ++i) {
    if (p.y < stops[i].y) {
      c = mix(stops[i - 1].colour, stops[i].colour, smoothstep(stops[i - 1].y, stops[i].y, p.y));
      break;
    }
    c = stops[i].colour;
  }
  // Stretching the vertical distance flattens the glow: 10 pixels up counts as much as 16
  // sideways. The last factor below keeps the glow out of the sky above y = 60.
  const double d = std::hypot(p.x - kSun.x, (p.y - kSun.y) * 1.6);
  return mix(c, rgb6(63, 54, 30), 0.7 * std::exp(-d / 34) * smoothstep(60, 110, p.y));
}

void paintStars(Canvas& canvas) {
  // Kept clear of the two title lines.
  const auto nearTitle = [](double x, double y) {
    return (x > 58 && x < 254 && y > 16 && y < 38) || (x > 86 && x < 226 && y > 36 && y < 58);
  };
  for (int i = 0; i < 60; ++i) {
    const double x = 320 * hash(i, 1, 17);
    const double y = 52 * hash(i, 2, 17);
    if (nearTitle(x, y)) continue;
    const double brightness = 0.4 + 0.6 * hash(i, 3, 17);
    // The edges run backwards, so stars are at full strength down to y = 20 and fade to nothing at
    // 56.
    canvas.blend(static_cast<int>(x), static_cast<int>(y), rgb6(44, 46, 56),
                 brightness * smoothstep(56, 20, y));
  }
}

void paintClouds(Canvas& canvas) {
  for (int y = 86; y < 140; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Point p{x + 0.5, y + 0.5};
      const double streak = fractalNoise(p.x / 70, p.y / 5, 23, 4);
      // The second factor fades the clouds in from the loop's first row, which would otherwise
      // show as a hard edge.
      const double cover = smoothstep(0.56, 0.7, streak) * smoothstep(86, 100, p.y);
      // Lit from below by the sun: warm at their lower edges, darker above.
      const double lit = smoothstep(0.5, 0.75, fractalNoise(p.x / 70, (p.y + 2.5) / 5, 23, 4));
      // The noise was sampled 2.5 pixels further down, so a high value means more cloud beneath
      // and gives the dark colour; a low one means the cloud ends there and gives the warm colour.
      const Colour c = mix(rgb6(40, 18, 28), rgb6(63, 40, 30), 1 - lit);
      canvas.blend(x, y, c, 0.75 * cover);
    }
  }
}

void paintSun(Canvas& canvas) {
  canvas.paint(circle(kSun, 15), {kSun.x - 16, kSun.y - 16, kSun.x + 16, kSun.y + 16},
               rgb6(63, 60, 44));
}

// Ridge lines from far to near, each darker; the nearest carries trees.
void paintHills(Canvas& canvas) {
  struct Range {
    double base;
    double amplitude;
    double scale;
    Colour colour;
    int seed;
  };
  const Range ranges[] = {{140, 10, 60, rgb6(34, 16, 26), 31},
                          {150, 9, 40, rgb6(16, 7, 17), 32},
                          {160, 7, 28, rgb6(5, 3, 9), 33}};
  for (const Range& r : ranges) {
    const auto ridge = [r](double x) {
      return r.base - r.amplitude * fractalNoise(x / r.scale, 0.5, r.seed, 3) * 1.6 +
             r.amplitude * 0.5;
    };
    canvas.paint([ridge](Point p) { return ridge(p.x) - p.y; },
                 {0, r.base - 2 * r.amplitude, kWidth, kHeight},
                 [r](Point p) {
                   return mix(r.colour, scaled(r.colour, 0.6), smoothstep(r.base, kHeight, p.y));
                 });
  }
  // Round trees standing on the nearest ridge.
  for (int i = 0; i < 34; ++i) {
    const double x = 320 * hash(i, 1, 41);
    // Repeats the ridge formula with the nearest range's numbers (3.5 is half of 7). Change both
    // together, or the trees leave the ridge.
    const double ridgeY = 160 - 7 * fractalNoise(x / 28, 0.5, 33, 3) * 1.6 + 3.5;
    const double r = 3 + 4 * hash(i, 2, 41);
    canvas.paint(circle({x, ridgeY - r * 0.9}, r), {x - r, ridgeY - 2 * r, x + r, ridgeY},
                 rgb6(4, 2, 7));
  }
}

// Reflects about x = 160 and reverses the order, so {165, 104}, the last point, becomes {155,
// 104}, the first. Left followed by right then forms one closed outline that doesn't cross itself.
std::vector<Point> mirrored(const std::vector<Point>& right) {
  std::vector<Point> left;
  for (auto it = right.rbegin(); it != right.rend(); ++it) left.push_back({2 * 160 - it->x, it->y});
  return left;
}

// A gull seen from the front, wings in a shallow M, dark against the glow with a warm rim below.
void paintGull(Canvas& canvas, Point centre, double size) {
  // The gull is drawn in coordinates centred on (160, 100); this moves and scales them.
  const auto at = [&](double x, double y) {
    return Point{centre.x + (x - 160) * size, centre.y + (y - 100) * size};
  };
  const std::vector<Point> rightWing = {{164, 95},  {182, 84}, {197, 79}, {214, 83},  {232, 90},
                                        {252, 97},  {245, 99}, {240, 98}, {235, 101}, {229, 100},
                                        {223, 103}, {212, 99}, {198, 92}, {184, 96},  {165, 104}};
  std::vector<Point> wings = rightWing;
  const std::vector<Point> leftWing = mirrored(rightWing);
  wings.insert(wings.begin(), leftWing.begin(), leftWing.end());
  std::vector<Point> scaledWings;
  for (const Point& p : wings) scaledWings.push_back(at(p.x, p.y));
  const std::vector<Point> tailCorners = {at(155, 107), at(165, 107), at(169, 117), at(160, 115),
                                          at(151, 117)};

  const std::vector<Shape> parts = {polygon(scaledWings),
                                    ellipse(at(160, 99), 6.5 * size, 10 * size),
                                    circle(at(160, 88), 5.5 * size), polygon(tailCorners)};
  const Shape bird = [parts](Point p) {
    double d = 1e9;
    for (const Shape& part : parts) d = std::min(d, part(p));
    return d;
  };
  const Box box{at(60, 70).x, at(60, 70).y, at(260, 70).x, at(260, 122).y};
  canvas.paint(bird, box, [&](Point p) {
    // Tests the point 1.6 units lower: if that is outside the bird, this one lies on a lower edge
    // and turns warm.
    const double rim = clamp01(bird({p.x, p.y + 1.6 * size}) + 0.5);
    return mix(rgb6(6, 4, 10), rgb6(40, 20, 16), 0.8 * rim);
  });
  canvas.paint(polygon({at(158.4, 90), at(161.6, 90), at(160, 95)}), box, rgb6(34, 24, 8));
}

// A far bird: two curved strokes.
void paintFarBird(Canvas& canvas, Point centre, double span) {
  const Box box{centre.x - span, centre.y - span, centre.x + span, centre.y + span};
  const Point tipL{centre.x - span / 2, centre.y - span * 0.18};
  const Point tipR{centre.x + span / 2, centre.y - span * 0.18};
  const Point mid{centre.x, centre.y + span * 0.08};
  for (const Point tip : {tipL, tipR}) {
    // The elbow sits higher than both ends, which bends each wing. For span 12 it is 1.44 above
    // the tip.
    const Point elbow{(tip.x + mid.x) / 2, tip.y - span * 0.12};
    canvas.paint(capsule(tip, elbow, 0.6), box, rgb6(10, 6, 14));
    canvas.paint(capsule(elbow, mid, 0.7), box, rgb6(10, 6, 14));
  }
}

}  // namespace

Canvas paintBird() {
  Canvas canvas;
  canvas.fill(sky);
  paintStars(canvas);
  paintClouds(canvas);
  paintSun(canvas);
  paintHills(canvas);
  paintGull(canvas, {160, 104}, 1.0);
  paintFarBird(canvas, {262, 84}, 12);
  paintFarBird(canvas, {280, 96}, 9);
  paintFarBird(canvas, {56, 118}, 10);
  return canvas;
}

}  // namespace wtp1::picgen
