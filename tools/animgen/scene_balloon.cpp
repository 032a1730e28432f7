// BALLON: a striped hot-air balloon drifting in a figure of eight over rolling hills with a
// village church, a lake and fields; birds fly past and the burner flickers.
#include <algorithm>
#include <cmath>

#include "animgen/canvas.hpp"
#include "animgen/scenes.hpp"

namespace wtp1::animgen {
namespace {

// Paints a looping animation as indexed pixels plus a palette. render() turns the frame number
// into a phase t, copies a background canvas that is painted on first use and then kept, and draws
// the birds and the balloon over that copy. Pixels store palette indices, so the enum's ranges,
// palette() and the drawing code have to agree. Motion in t runs in whole cycles per loop, which
// lets the last frame lead into the first.
constexpr int kFrames = 100;

// The first name of a ramp reserves the indices after it: kSky with 16 shades fills 2 to 17, so
// kSun cannot start before 18.
enum : std::uint8_t {
  kSky = 2,  // 16 shades, far from the sun to near it
  kSun = 18,
  kSunHalo,
  kCloud,
  kCloudShade,
  kFarHill = 24,  // 4 shades each, ridge to foot
  kMidHill = 28,
  kNearHill = 32,
  kFieldYellow = 36,
  kFieldBrown,
  kHedge,
  kChurchWall = 40,
  kChurchRoof,
  kSpire,
  kChurchWindow,
  kHouseWall = 44,
  kHouseRoof,
  kTrunk = 48,
  kCrown,
  kCrownLight,
  kEnvelope = 52,  // 4 stripe colours
  kBasket = 56,
  kRope,
  kFlame,
  kBird = 60,
  kLake = 62,
  kLakeLight,
};

constexpr int kSkyShades = 16;
constexpr double kSunRadius = 14;
constexpr Glow kSkyGlow{.centre = {262, 34}, .shades = kSkyShades, .step = 17, .reach = kSunRadius};

fli::Palette palette() {
  fli::Palette p = basePalette();
  setRamp(p, kSky, kSkyShades, rgb(12, 26, 52), rgb(50, 56, 60));
  p[kSun] = rgb(63, 62, 40);
  p[kSunHalo] = rgb(63, 58, 30);
  p[kCloud] = rgb(62, 62, 63);
  p[kCloudShade] = rgb(48, 52, 58);
  setRamp(p, kFarHill, 4, rgb(22, 36, 38), rgb(16, 30, 32));
  setRamp(p, kMidHill, 4, rgb(20, 44, 16), rgb(12, 34, 10));
  setRamp(p, kNearHill, 4, rgb(30, 54, 14), rgb(18, 42, 8));
  p[kFieldYellow] = rgb(58, 52, 14);
  p[kFieldBrown] = rgb(40, 26, 12);
  p[kHedge] = rgb(8, 24, 6);
  p[kChurchWall] = rgb(58, 56, 50);
  p[kChurchRoof] = rgb(48, 14, 8);
  p[kSpire] = rgb(20, 30, 34);
  p[kChurchWindow] = rgb(10, 10, 18);
  p[kHouseWall] = rgb(56, 46, 34);
  p[kHouseRoof] = rgb(40, 12, 8);
  p[kTrunk] = rgb(22, 14, 6);
  p[kCrown] = rgb(6, 26, 8);
  p[kCrownLight] = rgb(14, 38, 12);
  p[kEnvelope] = rgb(58, 8, 8);
  p[kEnvelope + 1] = rgb(62, 52, 6);
  p[kEnvelope + 2] = rgb(8, 20, 54);
  p[kEnvelope + 3] = rgb(62, 62, 58);
  p[kBasket] = rgb(34, 20, 8);
  p[kRope] = rgb(14, 10, 6);
  p[kFlame] = rgb(63, 36, 4);
  p[kBird] = rgb(8, 8, 12);
  p[kLake] = rgb(10, 26, 48);
  p[kLakeLight] = rgb(30, 44, 58);
  return p;
}

// The ridge functions return the y of a hill's top edge, and y grows downwards. This one stays
// within 112 +/- 13, the next within 138 +/- 14, the last within 166 +/- 12. Houses, trees and
// fields are placed from them too, so they follow a changed curve.
double farRidge(double x) {
  return 112 + 8 * std::sin(x / 37 + 1) + 5 * std::sin(x / 17);
}
double midRidge(double x) {
  return 138 + 10 * std::sin(x / 45 + 2) + 4 * std::sin(x / 13);
}
double nearRidge(double x) {
  return 166 + 9 * std::sin(x / 60 + 0.5) + 3 * std::sin(x / 21);
}

void drawSkyAndHills(Canvas& c) {
  for (int y = 0; y < fli::kHeight; ++y) {
    for (int x = 0; x < fli::kWidth; ++x) {
      const double px = x + 0.5;
      const double py = y + 0.5;
      const double d = kSkyGlow.distance(px, py);
      int colour = kSky + kSkyGlow.shade(d);
      // The wider halo is tested first, because a point inside the sun passes both tests and the
      // last assignment wins.
      if (d < 20) colour = kSunHalo;
      if (d < kSunRadius) colour = kSun;
      const auto hill = [&](double ridge, int first) {
        // One shade per 7 rows below the ridge, held at the fourth: 15 rows down gives shade 2, 40
        // rows down would give 5 and is cut to 3.
        if (py >= ridge) colour = first + std::min(3, static_cast<int>((py - ridge) / 7));
      };
      // Far to near, so that a nearer hill replaces the colour of those behind it.
      hill(farRidge(px), kFarHill);
      hill(midRidge(px), kMidHill);
      hill(nearRidge(px), kNearHill);
      c.put(x, y, static_cast<std::uint8_t>(colour));
    }
  }
}

void drawClouds(Canvas& c) {
  const Point clouds[] = {{40, 28}, {130, 50}, {200, 18}, {300, 76}, {86, 84}};
  // Sizes run 10, 15, 20, 10, 15. The clouds are painted after the hills and would cover them; the
  // lowest one ends at 84 + 3 + 9 = 96, just above the far ridge's highest possible point, 99.
  for (int i = 0; i < 5; ++i) {
    const Point at = clouds[i];
    const double size = 10 + 5 * (i % 3);
    c.ellipse({at.x, at.y + 3}, size * 2.1, size * 0.6, kCloudShade);
    c.ellipse({at.x - size * 0.7, at.y}, size * 0.9, size * 0.7, kCloud);
    c.ellipse({at.x + size * 0.6, at.y - 1}, size, size * 0.8, kCloud);
    c.ellipse({at.x, at.y - size * 0.4}, size * 0.8, size * 0.8, kCloud);
  }
}

void drawLandscape(Canvas& c) {
  // Lake between the middle and the near hills, fields on the near hill.
  c.ellipse({70, 156}, 46, 6, kLake);
  c.ellipse({62, 155}, 26, 2, kLakeLight);
  for (int y = 0; y < fli::kHeight; ++y) {
    for (int x = 0; x < fli::kWidth; ++x) {
      const double px = x + 0.5;
      const double py = y + 0.5;
      if (py < nearRidge(px) + 3) continue;
      // Adding 1.6 per row slants the field borders to the left going down. Fields are 46 wide in
      // u: u = 100 lies in field 2, 8 units from its left edge.
      const double u = px + (py - 160) * 1.6;
      const int field = static_cast<int>(std::floor(u / 46));
      const double inField = u - field * 46;
      if (inField < 2 || (static_cast<int>(py) % 11 == 0 && py > 180)) {
        c.put(x, y, kHedge);
      } else if ((field % 3 + 3) % 3 == 1) {
        // Of three neighbouring fields one turns yellow and one brown below row 184; the third
        // keeps the hill's green. The + 3 keeps the remainder positive for a negative field
        // number.
        c.put(x, y, kFieldYellow);
      } else if ((field % 3 + 3) % 3 == 2 && py > 184) {
        c.put(x, y, kFieldBrown);
      }
    }
  }
  // Church and village on the middle hill.
  const double base = midRidge(226) + 4;
  // The church hangs on base, four rows below the ridge, so it stands in the hill. The tower comes
  // after the roof and covers the roof's right end.
  c.rect(206, base - 20, 236, base, kChurchWall);
  const Point roof[] = {{204, base - 20}, {221, base - 32}, {238, base - 20}};
  c.polygon(roof, kChurchRoof);
  c.rect(236, base - 38, 246, base, kChurchWall);
  const Point spire[] = {{234, base - 38}, {241, base - 58}, {248, base - 38}};
  c.polygon(spire, kSpire);
  c.rect(239, base - 32, 243, base - 26, kChurchWindow);
  for (double x = 210; x < 234; x += 8) c.rect(x, base - 15, x + 3, base - 7, kChurchWindow);
  for (const double x : {176.0, 190.0, 256.0, 272.0}) {
    const double b = midRidge(x + 6) + 4;
    c.rect(x, b - 10, x + 12, b, kHouseWall);
    const Point r[] = {{x - 1, b - 10}, {x + 6, b - 17}, {x + 13, b - 10}};
    c.polygon(r, kHouseRoof);
  }
  // Trees along the hills.
  const double trees[] = {18, 34, 120, 150, 292, 306};
  for (int i = 0; i < 6; ++i) {
    const double x = trees[i];
    // Odd entries stand on the near hill, even ones on the middle hill; the + 2 sinks the trunk
    // into the ground.
    const double b = (i % 2 ? nearRidge(x) : midRidge(x)) + 2;
    c.rect(x - 1.5, b - 10, x + 1.5, b, kTrunk);
    c.disc({x, b - 15}, 8, kCrown);
    c.disc({x - 2.5, b - 18}, 4, kCrownLight);
  }
}

// Drawn once: the same in every frame.
const Canvas& landscape() {
  // The lambda runs on the first call and the canvas then lives until the program ends. The sky
  // goes first because it writes each pixel of the picture.
  static const Canvas layer = [] {
    Canvas c;
    drawSkyAndHills(c);
    drawClouds(c);
    drawLandscape(c);
    return c;
  }();
  return layer;
}

void drawBalloon(Canvas& c, double t) {
  // One sideways cycle against two vertical ones gives the figure of eight. The centre stays
  // within x 70 to 230 and y 54 to 90, so envelope and basket stay between rows 27 and 146.
  const Point at{150 + 80 * std::sin(kTau * t), 72 + 18 * std::sin(kTau * 2 * t)};
  constexpr double radius = 27;
  constexpr double neck = 34;  // from the centre down to the mouth of the envelope
  // Rows whose centres lie inside the envelope, as the canvas shapes count them.
  const int top = static_cast<int>(std::ceil(at.y - radius - 0.5));
  const int bottom = static_cast<int>(std::ceil(at.y + neck - 0.5));
  for (int y = top; y < bottom; ++y) {
    const double dy = y + 0.5 - at.y;
    // A half circle above the centre, a cosine taper below it. Both give 27 at dy = 0, so the
    // outline has no step, and the taper ends at 6 at the mouth, where the ropes start.
    const double half = dy < 0 ? radius * std::sqrt(std::max(0.0, 1 - dy * dy / (radius * radius)))
                               : 6 + (radius - 6) * std::cos(dy / neck * kTau / 4);
    for (int x = static_cast<int>(at.x - half); x <= static_cast<int>(at.x + half) + 1; ++x) {
      const double u = (x + 0.5 - at.x) / half;
      if (u <= -1 || u >= 1) continue;
      // The arcsine turns the flat position into an angle round the front, so stripes narrow
      // towards the edges. For u = 0.5 it gives (1/6 + 0.5) * 8 = 5.33, gore 5, stripe colour 1.
      const int gore = static_cast<int>((std::asin(u) / (kTau / 2) + 0.5) * 8);
      c.put(x, y, static_cast<std::uint8_t>(kEnvelope + gore % 4));
    }
  }
  const double mouth = at.y + neck;
  c.line({at.x - 6, mouth}, {at.x - 6, mouth + 12}, 1, kRope);
  c.line({at.x + 6, mouth}, {at.x + 6, mouth + 12}, 1, kRope);
  c.rect(at.x - 7, mouth + 12, at.x + 7, mouth + 22, kBasket);
  c.rect(at.x - 7, mouth + 15, at.x + 7, mouth + 16, kRope);
  // Seven bursts a loop, lit for about 40 percent of the time.
  if (std::sin(kTau * 7 * t) > 0.3) {
    const Point flame[] = {{at.x - 3, mouth + 6}, {at.x, mouth - 4}, {at.x + 3, mouth + 6}};
    c.polygon(flame, kFlame);
  }
}

void drawBirds(Canvas& c, double t) {
  for (int i = 0; i < 4; ++i) {
    // A bird flies from x = 340 to x = -60. With wings of 6 pixels both ends lie outside the
    // picture, so the jump back is not seen.
    const double x = 340 - std::fmod(t + i * 0.06, 1.0) * 400;
    const double y = 44 + 7 * i + 3 * std::sin(kTau * (2 * t + i * 0.3));
    const double flap = 3.5 * std::sin(kTau * 10 * t + i);
    c.line({x - 6, y - flap}, {x, y}, 1.3, kBird);
    c.line({x, y}, {x + 6, y - flap}, 1.3, kBird);
  }
}

fli::IndexedFrame render(int frame) {
  const double t = loopPhase(frame, kFrames);
  // A copy, so the moving figures never mark the shared background.
  Canvas c = landscape();
  drawBirds(c, t);
  drawBalloon(c, t);
  return {std::move(c.pixels()), palette()};
}

}  // namespace

Scene balloonScene() {
  return {"BALLON.FLI", "Balloon over the hills", kFrames, &render};
}

}  // namespace wtp1::animgen
