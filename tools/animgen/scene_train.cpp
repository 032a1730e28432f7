// ZUG: a steam train crosses a stone viaduct over a river valley and disappears into a
// mountain tunnel; smoke puffs drift up, a windmill turns, snow-capped peaks stand behind.
#include <algorithm>
#include <cmath>

#include "animgen/canvas.hpp"
#include "animgen/scenes.hpp"

namespace wtp1::animgen {
namespace {

// At 145 frames the train advances 620 / 145, about 4.3 pixels a frame. Both the phase t and the
// smoke's birth and age count are taken modulo this number, so they stay in step when it changes.
constexpr int kFrames = 145;

// Palette indexes. The drawing code adds a shade or wagon number to the first index of a ramp, so
// a ramp's entries must stay adjacent: the sky fills 2..17 and a 17th shade would come out as the
// sun. New colours must stay below kFirstReserved.
enum : std::uint8_t {
  kSky = 2,  // 16 shades, far from the sun to near it
  kSun = 18,
  kCloud = 20,
  kPeak = 22,  // 4 shades, light side to dark side
  kSnow = 26,
  kSnowShade,
  kHill = 28,  // 4 greens, light to dark
  kRiver = 32,
  kRiverLight,
  kStone = 34,
  kStoneDark,
  kDeck,
  kRail,
  kSleeper,
  kLocoBlack = 40,
  kLocoRed,
  kBoiler,
  kBrass,
  kWheel,
  kCabWindow,
  kWagon = 46,  // 3 wagon colours
  kWagonRoof = 49,
  kWagonWindow,
  kSmoke = 52,  // 4 greys, light to dark
  kMillWall = 56,
  kMillRoof,
  kMillBlade,
  kMillSail,
  kTrunk = 60,
  kCrown,
  kCrownLight,
  kPortal,
  kTunnel,
  kHouseWall,
  kHouseRoof,
  kMountain = 68,  // the tunnel mountain, 2 shades
};

constexpr int kSkyShades = 16;
constexpr double kSunRadius = 12;
constexpr Glow kSkyGlow{.centre = {258, 16}, .shades = kSkyShades, .step = 19, .reach = kSunRadius};
constexpr double kDeckTop = 118;
constexpr double kPortalX = 284;
// From the front of the engine to the overhang of the last roof is 62 + 4 + 46 + 2 * 50 + 1 = 213
// pixels. trainFront needs this to carry the tail out of sight, so a longer train needs a larger
// value.
constexpr double kTrainLength = 214;

fli::Palette palette() {
  fli::Palette p = basePalette();
  setRamp(p, kSky, kSkyShades, rgb(14, 28, 54), rgb(54, 58, 56));
  p[kSun] = rgb(63, 60, 36);
  p[kCloud] = rgb(60, 61, 63);
  setRamp(p, kPeak, 4, rgb(30, 34, 44), rgb(18, 22, 32));
  p[kSnow] = rgb(62, 63, 63);
  p[kSnowShade] = rgb(46, 50, 58);
  setRamp(p, kHill, 4, rgb(26, 48, 16), rgb(10, 28, 8));
  p[kRiver] = rgb(8, 24, 44);
  p[kRiverLight] = rgb(28, 44, 58);
  p[kStone] = rgb(42, 36, 30);
  p[kStoneDark] = rgb(28, 23, 19);
  p[kDeck] = rgb(22, 18, 16);
  p[kRail] = rgb(36, 36, 40);
  p[kSleeper] = rgb(20, 12, 6);
  p[kLocoBlack] = rgb(6, 6, 8);
  p[kLocoRed] = rgb(52, 8, 6);
  p[kBoiler] = rgb(6, 26, 14);
  p[kBrass] = rgb(58, 46, 12);
  p[kWheel] = rgb(46, 10, 8);
  p[kCabWindow] = rgb(60, 54, 30);
  p[kWagon] = rgb(10, 22, 50);
  p[kWagon + 1] = rgb(50, 36, 10);
  p[kWagon + 2] = rgb(40, 8, 10);
  p[kWagonRoof] = rgb(24, 24, 26);
  p[kWagonWindow] = rgb(54, 56, 50);
  setRamp(p, kSmoke, 4, rgb(58, 58, 58), rgb(30, 30, 32));
  p[kMillWall] = rgb(48, 40, 30);
  p[kMillRoof] = rgb(30, 14, 8);
  p[kMillBlade] = rgb(26, 16, 8);
  p[kMillSail] = rgb(44, 20, 14);
  p[kTrunk] = rgb(22, 13, 6);
  p[kCrown] = rgb(6, 24, 8);
  p[kCrownLight] = rgb(16, 38, 12);
  p[kPortal] = rgb(34, 30, 28);
  p[kTunnel] = rgb(4, 3, 3);
  p[kHouseWall] = rgb(56, 50, 40);
  p[kHouseRoof] = rgb(44, 16, 10);
  p[kMountain] = rgb(24, 34, 16);
  p[kMountain + 1] = rgb(16, 24, 12);
  return p;
}

// Top edge of the hills at column x, between y 90 and 118. Background, village, trees and the
// repainting in landscape all use it, so they agree on where the ground begins.
double hillLine(double x) {
  return 104 + 10 * std::sin(x / 40 + 0.4) + 4 * std::sin(x / 15);
}

void drawBackground(Canvas& c) {
  for (int y = 0; y < fli::kHeight; ++y) {
    for (int x = 0; x < fli::kWidth; ++x) {
      const double px = x + 0.5;
      const double py = y + 0.5;
      const double d = kSkyGlow.distance(px, py);
      int colour = kSky + kSkyGlow.shade(d);
      if (d < kSunRadius) colour = kSun;
      const double hill = hillLine(px);
      if (py >= hill) {
        // The valley drops towards the river in the middle.
        const double valley = std::max(0.0, 1 - std::abs(px - 150) / 130);
        // A band of green is 10 pixels deep at the sides and 18 at x = 150. So 40 pixels below the
        // hill edge gives 40 / 18, shade 2, in the middle, while 40 / 10 is capped to shade 3 at
        // the sides. The cap keeps the index out of the river colours.
        colour = kHill + std::min(3, static_cast<int>((py - hill) / (10 + 8 * valley)));
        if (py > 178 + 3 * std::sin(px / 23))
          colour = (static_cast<int>(px / 9 + py) % 7) ? kRiver : kRiverLight;
      }
      c.put(x, y, static_cast<std::uint8_t>(colour));
    }
  }
  c.ellipse({60, 26}, 22, 6, kCloud);
  c.ellipse({70, 22}, 12, 6, kCloud);
  c.ellipse({226, 44}, 16, 4, kCloud);
}

void drawPeaks(Canvas& c) {
  struct Peak {
    double x;
    double top;
    double half;
  };
  const Peak peaks[] = {{110, 40, 60}, {176, 54, 50}, {236, 34, 64}, {40, 62, 44}};
  for (const Peak& k : peaks) {
    const double foot = 112;
    const Point light[] = {{k.x - k.half, foot}, {k.x, k.top}, {k.x, foot}};
    const Point dark[] = {{k.x, k.top}, {k.x + k.half, foot}, {k.x, foot}};
    c.polygon(light, kPeak);
    c.polygon(dark, kPeak + 2);
    // The cap takes the top 28 percent of the height, and w scales the half width alike, so its
    // corners lie on the slopes. For the first peak that is 72 * 0.28 = 20.2 down and 16.8 to each
    // side; the middle dips 3 pixels lower.
    const double snow = (foot - k.top) * 0.28;
    const double w = k.half * snow / (foot - k.top);
    const Point capLight[] = {{k.x - w, k.top + snow}, {k.x, k.top}, {k.x, k.top + snow + 3}};
    const Point capDark[] = {{k.x, k.top}, {k.x + w, k.top + snow}, {k.x, k.top + snow + 3}};
    c.polygon(capLight, kSnow);
    c.polygon(capDark, kSnowShade);
  }
}

void drawVillage(Canvas& c) {
  for (const double x : {196.0, 212.0, 230.0}) {
    const double b = hillLine(x) + 30;
    c.rect(x, b - 9, x + 11, b, kHouseWall);
    const Point r[] = {{x - 1, b - 9}, {x + 5.5, b - 15}, {x + 12, b - 9}};
    c.polygon(r, kHouseRoof);
  }
  const double trees[] = {16, 92, 118, 176, 254};
  for (const double x : trees) {
    // The remainder stands in for a random depth that is the same on every run: x = 16 gives 3 and
    // x = 254 gives 7, so those trees stand 11 and 15 pixels below the hill edge.
    const double b = hillLine(x) + 8 + std::fmod(x, 13);
    c.rect(x - 1.5, b - 8, x + 1.5, b, kTrunk);
    c.disc({x, b - 13}, 7, kCrown);
    c.disc({x - 2, b - 15}, 3.5, kCrownLight);
  }
}

// Windmill on the left hill; four sails, so a quarter turn already repeats.
void drawMill(Canvas& c, double t) {
  const Point hub{46, 70};
  const Point tower[] = {{38, 108}, {54, 108}, {50, 72}, {42, 72}};
  c.polygon(tower, kMillWall);
  const Point roof[] = {{40, 73}, {52, 73}, {46, 62}};
  c.polygon(roof, kMillRoof);
  c.rect(44, 98, 48, 108, kMillBlade);
  for (int blade = 0; blade < 4; ++blade) {
    // Two whole turns per loop, about 5 degrees a frame. The factor of t must stay a multiple of a
    // quarter, or the sails jump when the loop restarts.
    const double a = kTau * (2 * t + blade / 4.0);
    // Lays a point out on an upright blade, r from the hub and side to its right, then turns it
    // about the hub; one set of offsets thus serves all four blades.
    const auto along = [&](double r, double side) {
      return rotated({hub.x + side, hub.y - r}, hub, a);
    };
    c.line(hub, along(26, 0), 1.6, kMillBlade);
    const Point sail[] = {along(8, 1), along(26, 1), along(26, 6), along(8, 6)};
    c.polygon(sail, kMillSail);
  }
  c.disc(hub, 2.2, kMillBlade);
}

// Decides stone or opening pixel by pixel, and leaves the openings untouched so that the landscape
// shows through. That is why it must be drawn after the hills and village.
void drawViaduct(Canvas& c) {
  for (int y = static_cast<int>(kDeckTop); y < 190; ++y) {
    for (int x = 0; x < static_cast<int>(kPortalX); ++x) {
      // The pattern repeats every 44 columns: u from 0 to 9 is a pier, the rest an arch centred on
      // u = 27 with half width 17. The half ellipse stands on y = 150 and rises 22 to y = 128,
      // just under the solid band that ends at 126. Below 150 only piers remain.
      const double u = std::fmod(x + 14.0, 44.0);
      const double py = y + 0.5;
      bool stone = py < kDeckTop + 8;
      if (!stone && u < 10) stone = true;  // a pier
      if (!stone && py < 150) {
        const double ax = (u - 27) / 17;
        const double ay = (py - 150) / 22;
        stone = ax * ax + ay * ay >= 1;  // outside the arch opening
      }
      if (stone) c.put(x, y, (y % 6 == 0 || (u > 4.5 && u < 5.5)) ? kStoneDark : kStone);
    }
  }
  c.rect(0, kDeckTop, kPortalX, kDeckTop + 2, kDeck);
  c.rect(0, kDeckTop - 2, kPortalX, kDeckTop, kRail);
}

void drawWheel(Canvas& c, Point centre, double r, double angle) {
  c.disc(centre, r, kLocoBlack);
  c.disc(centre, r - 1.2, kWheel);
  for (int s = 0; s < 3; ++s) {
    // Each pass draws a full diameter, so three of them, 60 degrees apart, make six spokes.
    const Point end = rotated({centre.x, centre.y - r + 1}, centre, angle + kTau * s / 6);
    const Point opposite = {2 * centre.x - end.x, 2 * centre.y - end.y};
    c.line(end, opposite, 1, kLocoBlack);
  }
}

// Everything is placed relative to front, the tip of the cowcatcher, and to the top of the rail at
// y = 116. No part is clipped here at the tunnel; the mountain drawn later hides what has gone in.
void drawTrain(Canvas& c, double front) {
  const double rail = kDeckTop - 2;
  // An angle in radians is distance over radius, so this is right for a wheel of radius 6. The
  // calls below scale it by 6 / radius, which keeps larger and smaller wheels from slipping.
  const double roll = front / 6;  // wheel turn follows the distance travelled
  // Locomotive, facing right.
  const double lx = front - 62;
  c.rect(lx + 8, rail - 30, lx + 54, rail - 12, kBoiler);
  c.rect(lx + 8, rail - 31, lx + 54, rail - 29, kBrass);
  c.rect(lx, rail - 40, lx + 18, rail - 12, kLocoRed);
  c.rect(lx - 1, rail - 43, lx + 20, rail - 40, kLocoBlack);
  c.rect(lx + 4, rail - 36, lx + 13, rail - 28, kCabWindow);
  c.rect(lx + 42, rail - 42, lx + 48, rail - 30, kLocoBlack);  // chimney
  c.rect(lx + 40, rail - 45, lx + 50, rail - 42, kLocoBlack);
  c.disc({lx + 32, rail - 32}, 3, kBrass);  // dome
  c.rect(lx + 54, rail - 26, lx + 58, rail - 12, kLocoBlack);
  const Point cow[] = {{lx + 54, rail - 10}, {lx + 62, rail - 1}, {lx + 54, rail - 1}};
  c.polygon(cow, kLocoRed);
  c.rect(lx, rail - 12, lx + 58, rail - 8, kLocoBlack);
  drawWheel(c, {lx + 14, rail - 6}, 6, roll);
  drawWheel(c, {lx + 30, rail - 7}, 7, roll * 6 / 7);
  drawWheel(c, {lx + 46, rail - 7}, 7, roll * 6 / 7);
  c.line({lx + 30, rail - 7}, {lx + 46, rail - 7}, 1.6, kBrass);
  // Three wagons behind it.
  for (int w = 0; w < 3; ++w) {
    // The pitch of 50 is a 46 pixel wagon plus a 4 pixel coupling. A fourth wagon would need
    // another colour, since kWagon + 3 is the roof's index, and a longer kTrainLength.
    const double right = lx - 4 - w * 50;
    const double left = right - 46;
    c.rect(left, rail - 34, right, rail - 10, static_cast<std::uint8_t>(kWagon + w));
    c.rect(left - 1, rail - 37, right + 1, rail - 34, kWagonRoof);
    // Three windows fit, at offsets 4, 15 and 26; one at 37 would end at 44, beyond the limit of
    // 43.
    for (double x = left + 4; x + 7 <= right - 3; x += 11) {
      c.rect(x, rail - 29, x + 7, rail - 21, kWagonWindow);
    }
    c.rect(left, rail - 10, right, rail - 7, kLocoBlack);
    c.rect(right, rail - 14, right + 4, rail - 12, kLocoBlack);  // coupling
    drawWheel(c, {left + 9, rail - 5}, 5, roll * 6 / 5);
    drawWheel(c, {right - 9, rail - 5}, 5, roll * 6 / 5);
  }
}

// Runs from -40, with the whole train left of the picture, to about 576 in the last frame, when
// the tail is at 363 and past the right edge. The train is out of sight at both ends, so the jump
// back is not seen.
double trainFront(double t) {
  return -40 + (kPortalX + kTrainLength + 122) * t;
}

// A puff leaves the chimney every few frames and lives for a while; counted in whole frames
// of the loop, so the smoke repeats exactly.
void drawSmoke(Canvas& c, int frame) {
  constexpr int every = 4;
  constexpr int life = 28;
  for (int born = 0; born < kFrames; born += every) {
    // The remainder of a negative number is negative in C++, hence the second step: frame 2 and
    // born 140 give -138, then 7.
    const int age = ((frame - born) % kFrames + kFrames) % kFrames;
    if (age >= life) continue;
    // Uses the train's position at birth, not now, so a puff stays behind as the engine moves on.
    // The offset is the middle of the chimney in drawTrain. Births outside the open track are
    // skipped, which also hides the uneven gap between births 144 and 0.
    const double chimney = trainFront(loopPhase(born, kFrames)) - 62 + 45;
    if (chimney < 0 || chimney > kPortalX - 4) continue;
    const double f = static_cast<double>(age) / life;
    const Point at{chimney - 30 * f, kDeckTop - 2 - 48 - 40 * f};
    c.disc(at, 3 + 7 * f, static_cast<std::uint8_t>(kSmoke + std::min(3, static_cast<int>(f * 4))));
  }
}

// Must come after the train and smoke, because painting over them is what makes them vanish into
// the mountain. The noise depends only on i and a fixed seed, so trees and boulders stand still
// from frame to frame.
void drawTunnelMountain(Canvas& c) {
  const Point mountain[] = {{kPortalX - 6, 200}, {kPortalX - 6, 62}, {294, 50},
                            {306, 40},           {320, 36},          {320, 200}};
  c.polygon(mountain, kMountain);
  const Point shade[] = {{300, 200}, {306, 40}, {320, 36}, {320, 200}};
  c.polygon(shade, kMountain + 1);
  // Pines and boulders on the mountain side.
  for (int i = 0; i < 14; ++i) {
    const double x = 290 + hashNoise(i, 0, 41) * 32;
    const double y = 70 + i * 9 + hashNoise(i, 1, 41) * 6;
    if (i % 3 == 2) {
      c.ellipse({x, y}, 4 + hashNoise(i, 2, 41) * 3, 3, kStoneDark);
      continue;
    }
    const Point pine[] = {{x - 5, y + 6}, {x, y - 9}, {x + 5, y + 6}};
    c.polygon(pine, kCrown);
    c.rect(x - 1, y + 6, x + 1, y + 9, kTrunk);
  }
  c.rect(kPortalX - 8, kDeckTop - 50, kPortalX + 2, kDeckTop + 2, kPortal);
  c.rect(kPortalX - 10, kDeckTop - 53, kPortalX + 4, kDeckTop - 49, kStoneDark);
}

// Drawn once: the same in every frame.
const Canvas& landscape() {
  static const Canvas layer = [] {
    Canvas c;
    drawBackground(c);
    drawPeaks(c);
    // The hills cover the foot of the peaks again.
    for (int x = 0; x < fli::kWidth; ++x) {
      const double hill = hillLine(x + 0.5);
      for (int y = static_cast<int>(hill); y < 112; ++y) {
        if (y + 0.5 >= hill) c.put(x, y, kHill);
      }
    }
    drawVillage(c);
    drawViaduct(c);
    return c;
  }();
  return layer;
}

// Copies the shared landscape, then paints the moving parts from back to front. The tunnel
// mountain is static too, but has to be repainted each frame to cover the train.
fli::IndexedFrame render(int frame) {
  const double t = loopPhase(frame, kFrames);
  Canvas c = landscape();
  drawMill(c, t);
  drawTrain(c, trainFront(t));
  drawSmoke(c, frame);
  drawTunnelMountain(c);
  return {std::move(c.pixels()), palette()};
}

}  // namespace

Scene trainScene() {
  return {"ZUG.FLI", "Train on the viaduct", kFrames, &render};
}

}  // namespace wtp1::animgen
