// AQUARIUM: a fish tank with a castle, rocks and a treasure chest; four fish swim across,
// bubbles rise from the chest, weed sways and the light rays drift.
#include <algorithm>
#include <cmath>
#include <vector>

#include "animgen/canvas.hpp"
#include "animgen/scenes.hpp"

namespace wtp1::animgen {
namespace {

// Everything that moves must complete whole cycles while t goes from 0 to 1, or the picture would
// jump where the loop closes.
constexpr int kFrames = 128;

// First palette index of each group; shaded groups are used as base plus shade, so groups must not
// overlap. Water takes 2 to 17, so kRay starts at 18, and the clown fish takes 64 to 66, for body,
// stripes and fins in turn, so kTang starts at 67.
enum : std::uint8_t {
  kWater = 2,    // 16 shades, deep to light
  kRay = 18,     // 16 shades, lit water
  kSand = 40,    // 6 shades, light to dark
  kPebble = 46,  // 6 colours
  kRock = 52,    // 4 greys, dark to light
  kStone = 56,
  kStoneDark,
  kDoor,
  kFlag,
  kWeed = 60,  // 3 greens
  kClown = 64,
  kTang = 67,
  kTangFin,
  kRed,
  kRedFin,
  kBlue,
  kBlueStripe,
  kBubble = 74,
  kBubbleRim,
  kChest,
  kChestGold,
  kLid,
};

// The water and ray ramps share this length, so one shade index serves both.
constexpr int kShades = 16;
// The lamp above the tank, out of the picture.
constexpr Glow kLampGlow{.centre = {110, -90}, .shades = kShades, .step = 13, .reach = 90};

fli::Palette palette() {
  fli::Palette p = basePalette();
  setRamp(p, kWater, kShades, rgb(2, 8, 22), rgb(12, 40, 52));
  setRamp(p, kRay, kShades, rgb(6, 14, 28), rgb(24, 52, 58));
  setRamp(p, kSand, 6, rgb(56, 50, 30), rgb(34, 28, 14));
  const fli::Rgb pebbles[] = {rgb(44, 20, 12), rgb(50, 50, 46), rgb(20, 20, 24),
                              rgb(52, 34, 20), rgb(30, 36, 44), rgb(58, 44, 40)};
  for (int i = 0; i < 6; ++i) p[kPebble + i] = pebbles[i];
  setRamp(p, kRock, 4, rgb(14, 14, 18), rgb(36, 34, 36));
  p[kStone] = rgb(42, 40, 44);
  p[kStoneDark] = rgb(26, 24, 30);
  p[kDoor] = rgb(6, 4, 8);
  p[kFlag] = rgb(58, 10, 10);
  setRamp(p, kWeed, 3, rgb(4, 22, 8), rgb(18, 46, 14));
  p[kClown] = rgb(63, 30, 2);
  p[kClown + 1] = rgb(62, 62, 60);
  p[kClown + 2] = rgb(10, 6, 4);
  p[kTang] = rgb(62, 56, 6);
  p[kTangFin] = rgb(48, 36, 2);
  p[kRed] = rgb(56, 8, 16);
  p[kRedFin] = rgb(40, 4, 10);
  p[kBlue] = rgb(8, 22, 60);
  p[kBlueStripe] = rgb(40, 56, 63);
  p[kBubble] = rgb(44, 58, 63);
  p[kBubbleRim] = rgb(58, 63, 63);
  p[kChest] = rgb(30, 16, 6);
  p[kChestGold] = rgb(60, 48, 10);
  p[kLid] = rgb(38, 22, 8);
  return p;
}

// Height of the sand's surface, y down: between 154 and 166, with no dependence on time. Sand,
// pebbles and weed roots all use it.
double sandLevel(double x) {
  return 160 + 4 * std::sin(x / 30) + 2 * std::sin(x / 11 + 1);
}

// The water's shades, lighter towards the lamp above the tank; computed once.
const std::vector<std::uint8_t>& waterShades() {
  // Built on the first call and kept, since the lamp does not move; later frames only look the
  // shades up.
  static const std::vector<std::uint8_t> shades = [] {
    std::vector<std::uint8_t> out(fli::kPixelCount);
    for (int y = 0; y < fli::kHeight; ++y) {
      for (int x = 0; x < fli::kWidth; ++x) {
        out[static_cast<std::size_t>(y * fli::kWidth + x)] =
            static_cast<std::uint8_t>(kLampGlow.shadeAt(x + 0.5, y + 0.5));
      }
    }
    return out;
  }();
  return shades;
}

void drawWater(Canvas& c, double t) {
  const auto& shades = waterShades();
  for (int y = 0; y < fli::kHeight; ++y) {
    // Slants the rays by 0.45 pixel a row with a slight bend. Over the loop they drift 64 pixels
    // to the right, exactly one ray spacing, so the end meets the start.
    const double rowShift = 0.45 * y + 8 * std::sin(y / 37.0) - 64 * t;
    for (int x = 0; x < fli::kWidth; ++x) {
      const double u = x + rowShift;
      // Subtracting 64 * floor(u / 64) keeps the remainder from 0 to 64 even when u is negative:
      // -10 gives 54, between rays, and 5 lies in a ray. The lit part is 16 of every 64 pixels,
      // down to row 149.
      const bool ray = y < 150 && u - 64 * std::floor(u / 64) < 16;
      const auto shade = shades[static_cast<std::size_t>(y * fli::kWidth + x)];
      c.put(x, y, static_cast<std::uint8_t>((ray ? kRay : kWater) + shade));
    }
  }
  c.rect(0, 0, 320, 5, kStoneDark);  // the lid's edge
}

void drawSand(Canvas& c) {
  for (int x = 0; x < fli::kWidth; ++x) {
    const double top = sandLevel(x + 0.5);
    for (int y = static_cast<int>(top); y < fli::kHeight; ++y) {
      // Seven rows to a shade, darker with depth: 15 below the surface gives 2, and from 35 down
      // it stays at 5, the last sand colour.
      c.put(x, y, static_cast<std::uint8_t>(kSand + std::min(5, static_cast<int>((y - top) / 7))));
    }
  }
  for (int i = 0; i < 46; ++i) {
    // Noise from the pebble's number and a fixed seed, without t, puts it in the same place in
    // every frame.
    const double x = hashNoise(i, 1, 7) * 320;
    const double y = sandLevel(x) + 4 + hashNoise(i, 2, 7) * 34;
    c.ellipse({x, y}, 1.5 + hashNoise(i, 3, 7) * 3, 1 + hashNoise(i, 4, 7) * 1.6,
              static_cast<std::uint8_t>(kPebble + i % 6));
  }
}

// The bases run down into the sand, which is painted afterwards and hides their lower edges.
void drawRocksAndCastle(Canvas& c, double t) {
  const Point rockBack[] = {{0, 110}, {22, 96}, {46, 104}, {64, 126}, {72, 166}, {0, 170}};
  c.polygon(rockBack, kRock + 1);
  const Point rockFront[] = {{0, 136}, {30, 128}, {52, 142}, {58, 172}, {0, 176}};
  c.polygon(rockFront, kRock + 2);
  const Point rockLight[] = {{24, 100}, {40, 106}, {30, 112}};
  c.polygon(rockLight, kRock + 3);
  c.ellipse({92, 168}, 16, 9, kRock);

  c.rect(236, 104, 290, 168, kStone);
  c.rect(222, 84, 242, 168, kStoneDark);
  c.rect(284, 84, 304, 168, kStoneDark);
  for (double x = 222; x < 304; x += 8) {
    if (x >= 242 && x < 284) {
      c.rect(x, 98, x + 4, 104, kStone);
    } else {
      c.rect(x, 78, x + 4, 84, kStoneDark);
    }
  }
  c.ellipse({263, 152}, 9, 12, kDoor);
  c.rect(254, 152, 272, 168, kDoor);
  for (const double x : {229.0, 291.0}) {
    c.ellipse({x + 3, 110}, 3, 5, kDoor);
  }
  c.ellipse({263, 124}, 4, 6, kDoor);
  c.rect(293, 54, 295, 78, kStoneDark);  // flag pole and flag waving in the current
  const double wave = 2 * std::sin(kTau * 2 * t);
  const Point flag[] = {{295, 56}, {312, 58 + wave}, {295, 66}};
  c.polygon(flag, kFlag);
}

void drawChest(Canvas& c) {
  c.rect(100, 156, 128, 172, kChest);
  c.rect(100, 162, 128, 164, kChestGold);
  c.rect(112, 160, 116, 166, kChestGold);
  const Point lid[] = {{98, 156}, {130, 156}, {134, 142}, {102, 146}};
  c.polygon(lid, kLid);
  c.ellipse({114, 156}, 11, 2.5, kChestGold);  // the glint of the treasure
}

void drawWeed(Canvas& c, double t) {
  struct Weed {
    double x;
    double height;
    double phase;
  };
  const Weed weeds[] = {
      {20, 80, 0.0}, {78, 64, 0.3}, {150, 92, 0.55}, {198, 70, 0.15}, {312, 96, 0.7}};
  for (const Weed& w : weeds) {
    for (int strand = 0; strand < 3; ++strand) {
      const double base = w.x + (strand - 1) * 5;
      Point previous{base, sandLevel(base) + 4};
      const int steps = 10;
      for (int k = 1; k <= steps; ++k) {
        const double f = static_cast<double>(k) / steps;
        // The sway grows with f, so the root stays fixed and the tip moves up to 9 pixels; the
        // 0.35 * f term makes the bend travel along the strand.
        const double sway = 9 * f * std::sin(kTau * (t + w.phase + 0.35 * f + strand * 0.2));
        const Point next{base + sway, sandLevel(base) + 4 - f * w.height * (0.8 + 0.1 * strand)};
        c.line(previous, next, 4.5 - 2.5 * f, static_cast<std::uint8_t>(kWeed + (strand + k) % 3));
        previous = next;
      }
    }
  }
}

struct Fish {
  double y;
  double offset;  // where in its crossing the fish is at t = 0
  bool rightwards;
  double length;
  std::uint8_t body;
  std::uint8_t fin;
  std::uint8_t stripe;
  // At most 3: drawFish puts stripe s at 0.45 - 0.5 * s of the half length, and s = 3 would give
  // -1.05, outside the body, with a negative number under the square root.
  int stripes;
};

void drawFish(Canvas& c, const Fish& f, double t) {
  constexpr double margin = 50;
  // One crossing covers 420 pixels. The longest fish reaches 26 pixels from its middle, tail
  // included, so with a margin of 50 it is out of sight when the fraction wraps.
  const double run = std::fmod(t + f.offset, 1.0) * (fli::kWidth + 2 * margin);
  const double x = f.rightwards ? -margin + run : fli::kWidth + margin - run;
  const double y = f.y + 3 * std::sin(kTau * (2 * t + f.offset));
  // Mirrors the x offsets below, so one set of shapes serves both directions.
  const double dir = f.rightwards ? 1 : -1;
  const double half = f.length / 2;
  const double tailBeat = 2.5 * std::sin(kTau * 8 * t + f.y);
  const Point tail[] = {{x - dir * (half - 2), y},
                        {x - dir * (half + 9), y - 7 + tailBeat},
                        {x - dir * (half + 9), y + 7 + tailBeat}};
  c.polygon(tail, f.fin);
  const Point topFin[] = {{x - dir * 4, y - half * 0.35},
                          {x + dir * 6, y - half * 0.42},
                          {x - dir * 8, y - half * 0.62}};
  c.polygon(topFin, f.fin);
  c.ellipse({x, y}, half, half * 0.42, f.body);
  for (int s = 0; s < f.stripes; ++s) {
    const double sx = x + dir * half * (0.45 - 0.5 * s);
    c.ellipse({sx, y}, 1.8, half * 0.42 * std::sqrt(1 - std::pow((sx - x) / half, 2)), f.stripe);
  }
  c.disc({x + dir * half * 0.6, y - 1.5}, 1.8, kBlack);
}

void drawBubbles(Canvas& c, double t) {
  for (int i = 0; i < 9; ++i) {
    // Nine bubbles a ninth of a cycle apart, each rising twice a loop.
    const double age = std::fmod(2 * t + i / 9.0, 1.0);
    // At age 1 the middle is at -4 and the outer radius is 5, so the bubble ends behind the lid's
    // edge, rows 0 to 4, before it starts again at the chest.
    const double y = 146 - age * 150;
    const double x = 124 + 6 * std::sin(kTau * (3 * age + i * 0.3));
    const double r = 1.6 + 2.6 * age;
    c.disc({x, y}, r + 0.8, kBubbleRim);
    c.disc({x, y}, r, kBubble);
    c.disc({x - r * 0.35, y - r * 0.35}, std::max(0.7, r * 0.3), kBubbleRim);
  }
}

fli::IndexedFrame render(int frame) {
  const double t = loopPhase(frame, kFrames);
  Canvas c;
  // Painted from back to front; the order decides what hides what.
  drawWater(c, t);
  drawRocksAndCastle(c, t);
  drawSand(c);
  drawChest(c);
  drawWeed(c, t);
  const Fish fishes[] = {
      {58, 0.10, true, 30, kClown, kClown + 2, kClown + 1, 3},
      {96, 0.55, false, 34, kTang, kTangFin, kTangFin, 0},
      {132, 0.80, true, 26, kRed, kRedFin, kRedFin, 1},
      {30, 0.35, false, 22, kBlue, kBlue, kBlueStripe, 2},
  };
  for (const Fish& f : fishes) drawFish(c, f, t);
  drawBubbles(c, t);
  c.rect(0, 0, 320, 5, kStoneDark);  // bubbles burst under the lid
  return {std::move(c.pixels()), palette()};
}

}  // namespace

Scene aquariumScene() {
  return {"AQUARIUM.FLI", "Aquarium", kFrames, &render};
}

}  // namespace wtp1::animgen
