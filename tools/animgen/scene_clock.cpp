// UHR: a longcase clock in a lamp-lit room; the second hand turns once a loop, the pendulum
// swings five times, the tree outside the window sways and a cloud drifts past.
#include <algorithm>
#include <cmath>

#include "animgen/canvas.hpp"
#include "animgen/scenes.hpp"

namespace wtp1::animgen {
namespace {

// Draws a room in which a clock, a tree and a cloud move. render() copies a cached wall and floor,
// then paints window, picture and lamp, and clock, with positions computed from the loop phase t.
// The palette is the same in each frame, so all movement comes from the pixels. Cycles fit a whole
// number of times into the loop, and the cloud restarts out of sight.
constexpr int kFrames = 120;

enum : std::uint8_t {
  kWall = 2,     // 12 shades, dark to light
  // Wall and stripe ramps have the same length, so one shade number serves as an offset into
  // either.
  kStripe = 14,  // 12 shades
  kWoodDark = 26,
  kWood,
  kWoodLight,
  kWoodEdge,
  kFace,
  kBrass,
  kMarks,
  kSecondHand,
  kGold,
  kGoldDark,
  kCaseInside,
  kPlank = 40,  // 3 shades
  kSeam = 43,
  kSky = 50,  // 8 shades, top to horizon
  kHill = 58,
  kHillDark,
  kSun,
  kFrameWhite,
  kCurtain,
  kCurtainFold,
  kTrunk,
  kLeaves,
  kLeavesLight,
  kCloud,
  kPictureFrame = 70,
  kPictureSea,
  kPictureSky,
  kBoatRed,
  kTable = 80,
  kShade,
  kShadeLight,
  kLampBase,
  kRug,
  kRugBorder,
};

constexpr int kWallShades = 12;
// The centre lies inside the lampshade that drawPictureAndLamp() paints, so the wall looks lit by
// the lamp. Moving the lamp means moving this point as well.
constexpr Glow kLampGlow{.centre = {262, 100}, .shades = kWallShades, .step = 26, .stretch = 1.3};

fli::Palette palette() {
  fli::Palette p = basePalette();
  setRamp(p, kWall, kWallShades, rgb(10, 16, 12), rgb(46, 50, 34));
  setRamp(p, kStripe, kWallShades, rgb(8, 12, 10), rgb(40, 42, 26));
  p[kWoodDark] = rgb(18, 8, 3);
  p[kWood] = rgb(30, 14, 6);
  p[kWoodLight] = rgb(40, 21, 9);
  p[kWoodEdge] = rgb(50, 30, 14);
  p[kFace] = rgb(60, 57, 46);
  p[kBrass] = rgb(52, 42, 14);
  p[kMarks] = rgb(6, 6, 8);
  p[kSecondHand] = rgb(58, 8, 6);
  p[kGold] = rgb(60, 50, 16);
  p[kGoldDark] = rgb(40, 30, 8);
  p[kCaseInside] = rgb(10, 5, 3);
  setRamp(p, kPlank, 3, rgb(28, 16, 8), rgb(38, 24, 12));
  p[kSeam] = rgb(16, 9, 4);
  setRamp(p, kSky, 8, rgb(16, 30, 58), rgb(44, 54, 62));
  p[kHill] = rgb(18, 44, 14);
  p[kHillDark] = rgb(10, 30, 8);
  p[kSun] = rgb(63, 58, 20);
  p[kFrameWhite] = rgb(56, 54, 48);
  p[kCurtain] = rgb(48, 8, 10);
  p[kCurtainFold] = rgb(32, 4, 6);
  p[kTrunk] = rgb(22, 13, 6);
  p[kLeaves] = rgb(8, 32, 10);
  p[kLeavesLight] = rgb(16, 44, 14);
  p[kCloud] = rgb(60, 62, 63);
  p[kPictureFrame] = rgb(54, 44, 12);
  p[kPictureSea] = rgb(6, 20, 44);
  p[kPictureSky] = rgb(40, 50, 60);
  p[kBoatRed] = rgb(56, 12, 8);
  p[kTable] = rgb(26, 12, 5);
  p[kShade] = rgb(62, 52, 26);
  p[kShadeLight] = rgb(63, 60, 42);
  p[kLampBase] = rgb(34, 30, 26);
  p[kRug] = rgb(40, 6, 8);
  p[kRugBorder] = rgb(56, 44, 12);
  return p;
}

void drawWallAndFloor(Canvas& c) {
  for (int y = 0; y < 168; ++y) {
    for (int x = 0; x < fli::kWidth; ++x) {
      const int shade = kLampGlow.shadeAt(x + 0.5, y + 0.5);
      // Bands of 12 pixels alternate: x = 15 gives 15 / 12 = 1 and takes the stripe ramp at the
      // same brightness as the wall beside it.
      const bool stripe = (x / 12) % 2 == 1;
      c.put(x, y, static_cast<std::uint8_t>((stripe ? kStripe : kWall) + shade));
    }
  }
  c.rect(0, 164, 320, 168, kWoodDark);  // skirting board
  // Four boards of 8 rows fill rows 168 to 199. The three shades repeat, so the fourth board takes
  // the first shade again.
  for (int band = 0; band < 4; ++band) {
    const double top = 168 + band * 8;
    c.rect(0, top, 320, top + 8, static_cast<std::uint8_t>(kPlank + band % 3));
    c.rect(0, top + 7, 320, top + 8, kSeam);
    // Joints come every 90 pixels, starting at 0, 53, 16 and 69 for the four bands, so they do not
    // line up from board to board.
    for (int x = (band * 53) % 90; x < fli::kWidth; x += 90) c.rect(x, top, x + 1, top + 8, kSeam);
  }
  c.ellipse({66, 186}, 56, 10, kRugBorder);
  c.ellipse({66, 186}, 50, 7.5, kRug);
  c.ellipse({66, 186}, 20, 3, kRugBorder);
}

// Drawn once: the same in every frame.
const Canvas& wallAndFloor() {
  static const Canvas layer = [] {
    Canvas c;
    drawWallAndFloor(c);
    return c;
  }();
  return layer;
}

// The view through the window, computed per pixel so that it stays inside the panes.
void drawWindow(Canvas& c, double t) {
  constexpr int left = 26, top = 28, right = 96, bottom = 118;
  // The cloud's centre goes from x = -4 to 126. It reaches 16 pixels to either side and the panes
  // span 26 to 96, so it is hidden at both ends and can jump back unseen.
  const double cloudX = left - 30 + (right - left + 60) * t;
  const double sway = 1.8 * std::sin(kTau * 3 * t);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const double px = x + 0.5;
      const double py = y + 0.5;
      const double hill = 92 + 6 * std::sin(px / 11) + 3 * std::sin(px / 5 + 1);
      // The colour is settled from back to front, with a later test replacing an earlier one: sky,
      // sun, cloud, hill, trunk, crown. The sky step spreads 8 shades over 90 rows; row 73 is 45
      // down and gets 45 * 8 / 90 = 4.
      std::uint8_t colour =
          static_cast<std::uint8_t>(kSky + std::clamp((y - top) * 8 / (bottom - top), 0, 7));
      if (std::hypot(px - 80, py - 44) < 8) colour = kSun;
      const double cdx = (px - cloudX) / 16;
      const double cdy = (py - 50) / 5;
      if (cdx * cdx + cdy * cdy < 1 || std::hypot(px - cloudX - 6, py - 46) < 6) colour = kCloud;
      if (py > hill) colour = py > hill + 12 ? kHillDark : kHill;
      if (std::abs(px - 44) < 2.5 && py > 70) colour = kTrunk;
      // The sway is applied to the crown alone, while the trunk stays at x = 44. Three sways fit
      // into a loop.
      const double lx = (px - 44 - sway) / 15;
      const double ly = (py - 66) / 14;
      // Points towards the upper left have a negative lx + ly and take the lighter green.
      if (lx * lx + ly * ly < 1) colour = lx + ly < -0.6 ? kLeavesLight : kLeaves;
      c.put(x, y, colour);
    }
  }
  // Frame and bars follow the view because they overlap the panes. The curtains come later still
  // and cover the outer 4 pixels on both sides.
  c.rect(left - 4, top - 4, right + 4, top, kFrameWhite);
  c.rect(left - 4, bottom, right + 4, bottom + 5, kFrameWhite);
  c.rect(left - 4, top, left, bottom, kFrameWhite);
  c.rect(right, top, right + 4, bottom, kFrameWhite);
  c.rect(59, top, 63, bottom, kFrameWhite);
  c.rect(left, 70, right, 73, kFrameWhite);
  for (const double side : {12.0, 92.0}) {  // curtains
    c.rect(side, 20, side + 18, 128, kCurtain);
    // Three folds per curtain, at 4, 9 and 14 pixels from its left edge; the next would start at
    // 19, past the width of 18.
    for (double fold = side + 4; fold < side + 18; fold += 5)
      c.rect(fold, 20, fold + 1.5, 128, kCurtainFold);
  }
  c.rect(8, 16, 114, 20, kWoodDark);  // curtain rail
}

void drawPictureAndLamp(Canvas& c) {
  c.rect(226, 20, 302, 74, kPictureFrame);
  c.rect(231, 25, 297, 50, kPictureSky);
  c.rect(231, 50, 297, 69, kPictureSea);
  const Point hull[] = {{248, 56}, {280, 56}, {274, 62}, {254, 62}};
  c.polygon(hull, kBoatRed);
  const Point sail[] = {{264, 30}, {264, 55}, {284, 55}};
  c.polygon(sail, kFrameWhite);
  c.disc({242, 33}, 5, kSun);

  c.rect(226, 132, 300, 138, kTable);
  c.rect(230, 138, 236, 190, kTable);
  c.rect(290, 138, 296, 190, kTable);
  c.rect(232, 156, 294, 159, kTable);
  const Point base[] = {{252, 132}, {272, 132}, {266, 124}, {258, 124}};
  c.polygon(base, kLampBase);
  c.rect(260, 108, 264, 124, kLampBase);
  // The shade ends at row 110 and is painted after the stem, which starts at 108, so lamp and stem
  // join without a gap.
  const Point shade[] = {{248, 84}, {276, 84}, {286, 110}, {238, 110}};
  c.polygon(shade, kShade);
  const Point glow[] = {{254, 90}, {270, 90}, {276, 106}, {248, 106}};
  c.polygon(glow, kShadeLight);
}

// Angles run clockwise from twelve o'clock, hence sine for x and minus cosine for y, as y grows
// downwards. A quarter turn at radius 10 from (160, 56) gives (170, 56).
Point onDial(Point centre, double angle, double radius) {
  return {centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle)};
}

void drawClock(Canvas& c, double t) {
  constexpr double cx = 160;
  // Hood with a rounded top, waist, base.
  c.ellipse({cx, 22}, 42, 16, kWoodDark);
  c.ellipse({cx, 22}, 38, 13, kWood);
  c.rect(118, 22, 202, 96, kWoodDark);
  c.rect(122, 22, 198, 94, kWood);
  c.rect(114, 94, 206, 100, kWoodEdge);
  c.rect(128, 100, 192, 172, kWood);
  c.rect(130, 100, 132, 172, kWoodLight);
  c.rect(188, 100, 190, 172, kWoodLight);
  c.rect(116, 172, 204, 190, kWoodDark);
  c.rect(120, 174, 200, 188, kWood);
  c.rect(112, 190, 208, 196, kWoodEdge);
  for (const double x : {124.0, 196.0}) c.rect(x - 3, 26, x + 3, 92, kWoodLight);  // columns
  c.disc({cx, 10}, 4, kGold);                                                      // finial

  // Dial.
  const Point centre{cx, 56};
  c.disc(centre, 35, kBrass);
  c.disc(centre, 32, kFace);
  for (int hour = 0; hour < 12; ++hour) {
    const double a = kTau * hour / 12;
    // The marks at 12, 3, 6 and 9 are twice as thick as the rest.
    c.line(onDial(centre, a, 25), onDial(centre, a, 30), hour % 3 == 0 ? 3.2 : 1.6, kMarks);
  }
  // The time stands still at ten past ten: the hour hand at 305 degrees, a sixth of the way from
  // ten to eleven, and the minute hand at 60.
  const double hourAngle = kTau * (10 + 10.0 / 60) / 12;
  const double minuteAngle = kTau * 10 / 60;
  const double secondAngle = kTau * t;
  c.line(centre, onDial(centre, hourAngle, 17), 3.4, kMarks);
  c.line(centre, onDial(centre, minuteAngle, 26), 2.2, kMarks);
  // The hand starts 7 pixels behind the centre as a counterweight and ends 29 ahead, inside the
  // face's radius of 32. Over 120 frames it moves 3 degrees a frame. The cap is drawn last and
  // covers where the hands cross.
  c.line(onDial(centre, secondAngle + kTau / 2, 7), onDial(centre, secondAngle, 29), 1.2,
         kSecondHand);
  c.disc(centre, 2.6, kSecondHand);

  // Pendulum behind glass, between the two weights.
  c.rect(138, 104, 182, 166, kCaseInside);
  for (const double x : {144.0, 176.0}) {
    c.rect(x - 0.5, 104, x + 0.5, 128, kGoldDark);
    c.rect(x - 3, 128, x + 3, 148, kGoldDark);
    c.rect(x - 2, 129, x + 1, 147, kGold);
  }
  // Five swings a loop take 24 frames each and reach 0.2 radians, about 11 degrees.
  const double swing = 0.2 * std::sin(kTau * 5 * t);
  const Point pivot{cx, 104};
  // The arm is 46 long, so the bob moves about 9 pixels sideways. With its radius of 9 it stays
  // within the opening, 22 pixels to either side, and passes in front of the weights.
  const Point bob = rotated({cx, 150}, pivot, swing);
  c.line(pivot, bob, 1.6, kGoldDark);
  c.disc(bob, 9, kGoldDark);
  c.disc(bob, 7, kGold);
}

fli::IndexedFrame render(int frame) {
  const double t = loopPhase(frame, kFrames);
  // The copy holds what stands still behind the window; picture and lamp do not depend on t but
  // are painted again on top.
  Canvas c = wallAndFloor();
  drawWindow(c, t);
  drawPictureAndLamp(c);
  drawClock(c, t);
  return {std::move(c.pixels()), palette()};
}

}  // namespace

Scene clockScene() {
  return {"UHR.FLI", "Longcase clock", kFrames, &render};
}

}  // namespace wtp1::animgen
