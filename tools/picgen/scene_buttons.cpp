// "knopf.bmp": sewing buttons spilled on dark woven cloth. The hiscore list takes the middle, so
// the bright buttons lie along the left and right edges; behind the list lie only dark ones.
#include <cmath>

#include "picgen/picture.hpp"

namespace wtp1::picgen {

namespace {

// A twill weave, with soft folds running across it.
Colour cloth(Point p) {
  const int x = static_cast<int>(p.x);
  const int y = static_cast<int>(p.y);
  const bool warp = ((x + y / 2) & 3) < 2;
  const double thread = hash(warp ? x : y, warp ? y / 3 : x / 3, warp ? 3 : 4);
  const double fold = fractalNoise(p.x / 60 + p.y / 120, p.y / 50, 5, 3);
  Colour c = mix(rgb6(3, 6, 10), rgb6(8, 13, 18), 0.6 * fold + 0.25 * thread);
  if (warp) c = mix(c, rgb6(10, 15, 20), 0.15);
  return c;
}

struct Button {
  Point centre;
  double radius;
  Colour colour;
  int holes;      // 2 or 4
  Colour thread;  // sewn through the holes; the cloth colour for none
  bool sewn;
  double sheen = 0.3;  // how far the lit side goes towards white
};

void paintButton(Canvas& canvas, const Button& b) {
  const double r = b.radius;
  const Point c = b.centre;
  const Box box{c.x - r - 2, c.y - r - 2, c.x + r + 5, c.y + r + 5};
  canvas.paint(circle({c.x + r * 0.12, c.y + r * 0.18}, r), box, rgb6(1, 2, 4), 0.6);
  const Colour dark = scaled(b.colour, 0.45);
  const Colour light = mix(b.colour, rgb6(63, 63, 63), b.sheen);
  // The dome: lit from the upper left.
  canvas.paint(circle(c, r), box, [&](Point p) {
    const double slope = ((p.x - c.x) + (p.y - c.y)) / (2 * r);
    return mix(light, dark, clamp01(0.5 + slope));
  });
  // The raised rim and the dish inside it.
  canvas.paint(ring(c, r * 0.78, r * 0.06), box, [&](Point p) {
    const double slope = ((p.x - c.x) + (p.y - c.y)) / (2 * r);
    return mix(dark, light, clamp01(0.5 + slope * 1.5));
  });
  canvas.paint(circle(c, r * 0.72), box, [&](Point p) {
    const double slope = ((p.x - c.x) + (p.y - c.y)) / (2 * r);
    return mix(scaled(b.colour, 0.8), scaled(b.colour, 0.6), clamp01(0.5 - slope));
  });
  const double spread = r * 0.22;
  std::vector<Point> holes;
  if (b.holes == 4) {
    holes = {{c.x - spread, c.y - spread},
             {c.x + spread, c.y - spread},
             {c.x - spread, c.y + spread},
             {c.x + spread, c.y + spread}};
  } else {
    holes = {{c.x - spread, c.y}, {c.x + spread, c.y}};
  }
  for (const Point& h : holes) canvas.paint(circle(h, r * 0.1), box, rgb6(2, 2, 3));
  if (!b.sewn) return;
  const double w = r * 0.07;
  if (b.holes == 4) {
    canvas.paint(capsule(holes[0], holes[3], w), box, b.thread);
    canvas.paint(capsule(holes[1], holes[2], w), box, b.thread);
  } else {
    canvas.paint(capsule(holes[0], holes[1], w), box, b.thread);
  }
}

// A loose thread, lying in gentle curves.
void paintThread(Canvas& canvas, Point from, Point to, double bow, Colour colour, int seed) {
  constexpr int kPieces = 24;
  Point previous = from;
  for (int i = 1; i <= kPieces; ++i) {
    const double t = static_cast<double>(i) / kPieces;
    const double wave = bow * std::sin(t * 3.1416) + 3 * std::sin(t * 11 + seed);
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    const Point next{from.x + dx * t - dy / length * wave, from.y + dy * t + dx / length * wave};
    canvas.paint(capsule(previous, next, 0.55),
                 {std::min(previous.x, next.x) - 2, std::min(previous.y, next.y) - 2,
                  std::max(previous.x, next.x) + 2, std::max(previous.y, next.y) + 2},
                 colour);
    previous = next;
  }
}

}  // namespace

Canvas paintButtons() {
  Canvas canvas;
  canvas.fill(cloth);
  const Colour cream = rgb6(54, 52, 44);
  // Dark buttons behind the list, barely lighter than the cloth.
  const Button behind[] = {
      {{96, 76}, 26, rgb6(12, 5, 8), 4, {}, false, 0.12},
      {{196, 122}, 30, rgb6(5, 8, 14), 4, {}, false, 0.12},
      {{150, 48}, 14, rgb6(10, 10, 10), 2, {}, false, 0.12},
      {{222, 60}, 17, rgb6(6, 10, 7), 4, {}, false, 0.12},
      {{70, 142}, 16, rgb6(10, 8, 6), 2, {}, false, 0.12},
      {{132, 150}, 11, rgb6(8, 6, 12), 4, {}, false, 0.12},
  };
  for (const Button& b : behind) paintButton(canvas, b);
  paintThread(canvas, {6, 30}, {34, 168}, 10, rgb6(40, 10, 12), 1);
  paintThread(canvas, {318, 28}, {270, 170}, -12, rgb6(44, 40, 30), 2);
  const Button edges[] = {
      {{18, 58}, 16, rgb6(52, 10, 10), 4, cream, true},
      {{27, 104}, 11, rgb6(60, 48, 10), 2, rgb6(30, 12, 6), true},
      {{13, 146}, 14, rgb6(54, 54, 48), 4, rgb6(10, 18, 40), true},
      {{294, 52}, 19, rgb6(12, 26, 54), 4, cream, true},
      {{301, 100}, 12, rgb6(14, 44, 18), 2, cream, false},
      {{288, 146}, 17, rgb6(44, 26, 12), 4, rgb6(56, 46, 20), true},
      {{60, 205}, 11, rgb6(50, 20, 40), 4, cream, false},
      {{196, 207}, 13, rgb6(54, 30, 8), 4, cream, false},
      {{280, 203}, 9, rgb6(40, 40, 44), 2, cream, false},
      {{-4, 6}, 12, rgb6(40, 16, 44), 4, cream, false},
      {{318, 4}, 10, rgb6(56, 44, 12), 2, cream, false},
  };
  for (const Button& b : edges) paintButton(canvas, b);
  return canvas;
}

}  // namespace wtp1::picgen
