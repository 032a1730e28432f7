// HAFEN: a harbour at dusk before a storm. The waves run by palette rotation (a colour chunk
// every frame), boats bob, the lighthouse beam sweeps, and once a loop lightning strikes: a
// bolt, a grainy white flash over the whole picture, the bolt again.
#include <algorithm>
#include <array>
#include <cmath>

#include "animgen/canvas.hpp"
#include "animgen/scenes.hpp"

namespace wtp1::animgen {
namespace {

// Shows a harbour whose sea moves through the palette while beam and boats are drawn anew for each
// frame. render() builds the frame's palette, copies a cached sky and sea, and adds lighthouse,
// quay and boats in that order. Three consecutive frames of the loop also get a lightning bolt,
// and in the middle one flash() recolours the finished picture, for which it needs the same
// palette the frame is returned with. Sea pixels name one of eight wave entries, so their number
// must match between palette() and the drawing code.
constexpr int kFrames = 112;  // a multiple of the wave cycle's 16 frames
constexpr int kWaveSteps = 8;
constexpr int kFramesPerWaveStep = 2;
// Within a loop the bolt shows in frames 70 and 72, and frame 71 is the flash.
constexpr int kBoltFrame = 70;  // bolt, then the flash, then the bolt again

enum : std::uint8_t {
  kSky = 2,     // 16 shades, dark to the glow on the horizon
  kCloud = 18,  // 4 greys
  // Eight entries fill 24 to 31, right up to kQuay. The flash shades likewise fill 60 to 67, right
  // up to kPost.
  kWave = 24,   // 8 entries, rotated
  kQuay = 32,
  kQuayDark,
  kQuayTop,
  kHouse = 36,  // 5 facade colours
  kRoof = 41,   // 2 roof colours
  kWindowLit = 44,
  kWindowDark,
  kDoor,
  kTowerRed = 48,
  kTowerWhite,
  kLamp,
  kBeam,
  kRockDark,
  kRockMid,
  kHullRed,
  kHullBlue,
  kSail,
  kCabin,
  kMast,
  kHullDark,
  kFlash = 60,  // 8 shades of the lightning's white-out
  kPost = 68,
};

constexpr int kSkyShades = 16;
constexpr double kHorizon = 118;
// The last light on the horizon, low and wide.
constexpr Glow kSkyGlow{
    .centre = {110, kHorizon}, .shades = kSkyShades, .step = 17, .stretch = 2.2};

fli::Palette palette(int frame) {
  fli::Palette p = basePalette();
  setRamp(p, kSky, kSkyShades, rgb(6, 8, 16), rgb(50, 34, 26));
  setRamp(p, kCloud, 4, rgb(8, 9, 14), rgb(26, 26, 32));
  // The colours rise from dark to a bright crest and fall again, so the step from the last back to
  // the first is as soft as the others.
  const std::array<fli::Rgb, kWaveSteps> waves = {rgb(3, 10, 22),  rgb(5, 14, 28),  rgb(8, 20, 34),
                                                  rgb(14, 28, 40), rgb(26, 40, 48), rgb(14, 28, 40),
                                                  rgb(8, 20, 34),  rgb(5, 14, 28)};
  // A step lasts two frames and eight steps make a cycle, so 112 frames hold seven whole cycles.
  // Entry i takes the colour of entry i + 1, which moves the crests to lower bands, up towards the
  // horizon.
  const int shift = frame / kFramesPerWaveStep;
  for (int i = 0; i < kWaveSteps; ++i)
    p[kWave + i] = waves[static_cast<std::size_t>((i + shift) % kWaveSteps)];
  p[kQuay] = rgb(30, 27, 24);
  p[kQuayDark] = rgb(18, 16, 15);
  p[kQuayTop] = rgb(40, 37, 32);
  const fli::Rgb facades[] = {rgb(46, 12, 10), rgb(52, 44, 14), rgb(12, 24, 44), rgb(14, 36, 20),
                              rgb(48, 30, 14)};
  for (int i = 0; i < 5; ++i) p[kHouse + i] = facades[i];
  p[kRoof] = rgb(24, 8, 6);
  p[kRoof + 1] = rgb(16, 14, 18);
  p[kWindowLit] = rgb(63, 54, 22);
  p[kWindowDark] = rgb(8, 8, 12);
  p[kDoor] = rgb(20, 10, 4);
  p[kTowerRed] = rgb(50, 8, 8);
  p[kTowerWhite] = rgb(56, 56, 54);
  p[kLamp] = rgb(63, 62, 40);
  p[kBeam] = rgb(46, 44, 30);
  p[kRockDark] = rgb(12, 11, 12);
  p[kRockMid] = rgb(22, 20, 20);
  p[kHullRed] = rgb(50, 10, 8);
  p[kHullBlue] = rgb(8, 18, 46);
  p[kSail] = rgb(58, 54, 44);
  p[kCabin] = rgb(52, 52, 50);
  p[kMast] = rgb(26, 16, 8);
  p[kHullDark] = rgb(16, 10, 6);
  setRamp(p, kFlash, 8, rgb(30, 34, 44), rgb(63, 63, 63));
  p[kPost] = rgb(10, 10, 10);
  return p;
}

void drawSkyAndSea(Canvas& c) {
  for (int y = 0; y < fli::kHeight; ++y) {
    for (int x = 0; x < fli::kWidth; ++x) {
      const double px = x + 0.5;
      const double py = y + 0.5;
      // The horizon splits the picture; rows above it take the glow's shades, the rest the wave
      // entries.
      if (py < kHorizon) {
        c.put(x, y, static_cast<std::uint8_t>(kSky + kSkyGlow.shadeAt(px, py)));
      } else {
        // Bands that widen towards the viewer, bent by two ripples.
        const double u = 9 * std::sqrt(py - kHorizon + 1) + 1.6 * std::sin(px / 13 + py / 6) +
                         1.1 * std::sin(px / 5.3 - py / 3);
        const int band = static_cast<int>(std::floor(u)) % kWaveSteps;
        // In C++ the remainder of a negative number is negative, so adding kWaveSteps keeps the
        // entry in range in that case too. For u = 21.4 the band is 21 % 8 = 5.
        c.put(x, y, static_cast<std::uint8_t>(kWave + (band + kWaveSteps) % kWaveSteps));
      }
    }
  }
}

void drawClouds(Canvas& c) {
  for (int i = 0; i < 16; ++i) {
    // The noise keys are fixed numbers, so the clouds have the same places and sizes on each run.
    // The second ellipse makes a hump to the upper right in the same grey.
    const double x = hashNoise(i, 0, 11) * 340 - 10;
    const double y = 8 + hashNoise(i, 1, 11) * 50;
    const double rx = 16 + hashNoise(i, 2, 11) * 26;
    const auto shade =
        static_cast<std::uint8_t>(kCloud + static_cast<int>(hashNoise(i, 3, 11) * 4));
    c.ellipse({x, y}, rx, rx * 0.38, shade);
    c.ellipse({x + rx * 0.4, y - rx * 0.18}, rx * 0.55, rx * 0.3, shade);
  }
}

// Drawn once: the same in every frame; the waves move by the palette alone.
const Canvas& skyAndSea() {
  static const Canvas layer = [] {
    Canvas c;
    drawSkyAndSea(c);
    drawClouds(c);
    return c;
  }();
  return layer;
}

void drawQuayAndHouses(Canvas& c) {
  struct House {
    double left;
    double width;
    double height;
  };
  // The houses stand wall to wall, each starting where the one before ends. Changing a width means
  // moving the houses to its right.
  const House houses[] = {{0, 26, 44}, {26, 30, 54}, {56, 24, 40}, {80, 28, 50}, {108, 22, 36}};
  for (int i = 0; i < 5; ++i) {
    const House& h = houses[i];
    const double top = kHorizon - h.height;
    c.rect(h.left, top, h.left + h.width, kHorizon, static_cast<std::uint8_t>(kHouse + i));
    const Point roof[] = {
        {h.left - 1, top}, {h.left + h.width / 2, top - 14}, {h.left + h.width + 1, top}};
    c.polygon(roof, static_cast<std::uint8_t>(kRoof + i % 2));
    // Rows stop 14 pixels above the quay, which leaves room for the door of 11.
    for (double wy = top + 6; wy < kHorizon - 14; wy += 12) {
      // A window is drawn only if it fits with 3 pixels to spare: a house 26 wide gets windows at
      // 4 and 14, while one at 24 would stick out.
      for (double wx = h.left + 4; wx + 6 <= h.left + h.width - 3; wx += 10) {
        // Keyed on the window's position, so the same windows are lit in each frame although the
        // houses are painted anew.
        const bool lit = hashNoise(static_cast<int>(wx), static_cast<int>(wy), 5) < 0.6;
        c.rect(wx, wy, wx + 6, wy + 7, lit ? kWindowLit : kWindowDark);
      }
    }
    c.rect(h.left + h.width / 2 - 3, kHorizon - 11, h.left + h.width / 2 + 3, kHorizon, kDoor);
  }
  c.rect(0, kHorizon, 132, kHorizon + 3, kQuayTop);
  c.rect(0, kHorizon + 3, 132, 150, kQuay);
  for (double y = kHorizon + 9; y < 150; y += 8) c.rect(0, y, 132, y + 1, kQuayDark);
  for (double x = 10; x < 132; x += 24) c.rect(x, kHorizon - 5, x + 4, kHorizon, kPost);
  c.rect(122, kHorizon - 30, 124, kHorizon, kPost);  // a street lamp at the end of the quay
  c.disc({123, kHorizon - 31}, 3, kWindowLit);
}

void drawLighthouse(Canvas& c, double t) {
  const Point lamp{282, 34};
  const double angle = kTau * 2 * t;
  // The cosine is the turning beam seen from the side: 190 pixels to the right at t = 0, and as
  // far to the left a quarter of the loop later, as it turns twice a loop.
  const double reach = 190 * std::cos(angle);
  // When the beam points almost towards or away from the viewer it would shrink to a stub, so it
  // is left out.
  if (std::abs(reach) > 25) {
    // The shorter the beam looks, the wider its end, from 5 up to nearly 17 pixels to either side.
    const double spread = 5 + 12 * std::abs(std::sin(angle));
    const Point beam[] = {{lamp.x, lamp.y - 2},
                          {lamp.x + reach, lamp.y - spread + 6},
                          {lamp.x + reach, lamp.y + spread + 6},
                          {lamp.x, lamp.y + 2}};
    c.polygon(beam, kBeam);
  }
  const Point rock[] = {{236, kHorizon + 16}, {252, 104}, {274, 96}, {300, 98}, {320, 92},
                        {320, kHorizon + 18}};
  // Rock and tower follow the beam and cover its starting point at the lamp.
  c.polygon(rock, kRockDark);
  const Point rockLight[] = {{256, 104}, {274, 98}, {286, 104}, {266, 110}};
  c.polygon(rockLight, kRockMid);
  for (int band = 0; band < 6; ++band) {
    // Each of the six bands starts 0.4 pixels wider per side than the one above and flares a
    // further 0.8 at its foot, so the tower tapers upwards.
    const double top = 44 + band * 9;
    const double inset = band * 0.8;
    const Point part[] = {{273 - inset * 0.5, top},
                          {291 + inset * 0.5, top},
                          {291 + inset * 0.5 + 0.8, top + 9},
                          {273 - inset * 0.5 - 0.8, top + 9}};
    c.polygon(part, band % 2 ? kTowerWhite : kTowerRed);
  }
  c.rect(269, 41, 295, 44, kPost);  // gallery
  c.rect(275, 28, 289, 41, kLamp);
  c.rect(281, 28, 283, 41, kPost);
  const Point cap[] = {{272, 28}, {282, 18}, {292, 28}};
  c.polygon(cap, kTowerRed);
}

// One boat's fixed data: at is the resting centre, phase a fraction of the bobbing cycle that
// keeps the boats out of step, and sailing picks mast and sails instead of cabin and short mast.
struct Boat {
  Point at;
  double phase;
  double scale;
  std::uint8_t hull;
  bool sailing;
};

void drawBoat(Canvas& c, const Boat& b, double t) {
  const double bob = 2.2 * std::sin(kTau * (3 * t + b.phase));
  // A quarter cycle ahead of the bobbing, so the boat lies level at its highest and lowest points
  // and leans most halfway between. The lean stays below 0.06 radians, about 3.4 degrees.
  const double tilt = 0.06 * std::sin(kTau * (3 * t + b.phase + 0.25));
  const Point centre{b.at.x, b.at.y + bob};
  const auto place = [&](double x, double y) {
    // Offsets are scaled first and then turned about the bobbing centre, so all parts move as one.
    // Line widths do not pass through here and are multiplied by the scale where they are used.
    return rotated({centre.x + x * b.scale, centre.y + y * b.scale}, centre, tilt);
  };
  const Point hull[] = {place(-26, -6), place(28, -6), place(20, 4), place(-20, 4)};
  c.polygon(hull, b.hull);
  const Point stripe[] = {place(-24, -4), place(26, -4), place(25, -2.5), place(-23, -2.5)};
  c.polygon(stripe, kHullDark);
  if (b.sailing) {
    c.line(place(0, -6), place(0, -48), 1.6 * b.scale, kMast);
    const Point main[] = {place(2, -46), place(2, -9), place(24, -9)};
    c.polygon(main, kSail);
    const Point jib[] = {place(-2, -40), place(-2, -9), place(-18, -9)};
    c.polygon(jib, kSail);
  } else {
    const Point cabin[] = {place(-6, -6), place(12, -6), place(12, -18), place(-2, -18)};
    c.polygon(cabin, kCabin);
    c.line(place(2, -14), place(8, -14), 2.5 * b.scale, kWindowLit);
    c.line(place(-14, -6), place(-14, -30), 1.4 * b.scale, kMast);
  }
}

void drawBolt(Canvas& c) {
  Point previous{206, 20};
  for (int k = 1; k <= 9; ++k) {
    // The jitter is added to a straight, slightly slanting course and does not build up, so a node
    // strays at most 13 pixels from it. Node 9 lands exactly on the horizon. Fixed keys give the
    // same bolt each time it is drawn.
    const Point next{206 + (hashNoise(k, 0, 3) - 0.5) * 26 + k * 1.5, 20 + k * (kHorizon - 20) / 9};
    c.line(previous, next, 2.2, kWhite);
    if (k == 4) c.line(next, {next.x + 18, next.y + 20}, 1.2, kWhite);  // a side branch
    previous = next;
  }
}

// The flash: every pixel turned into a white-out shade after its brightness, with grain.
void flash(Canvas& c, const fli::Palette& p) {
  for (int y = 0; y < fli::kHeight; ++y) {
    for (int x = 0; x < fli::kWidth; ++x) {
      const auto& colour = p[c.at(x, y)];
      // 189 is three channels of 63, so light goes from 0 for black to 1 for white.
      const double light = (colour[0] + colour[1] + colour[2]) / 189.0;
      // Grain counts for more than brightness: with noise 0.5 a black pixel gets shade 3 and a
      // white one 6. The sum can reach past 7, hence the clamp to the eight flash entries.
      const int shade = static_cast<int>(light * 3 + hashNoise(x, y, 99) * 6);
      // A pixel's old index is read before it is replaced and no other pixel is looked at, so the
      // picture can be changed in place.
      c.put(x, y, static_cast<std::uint8_t>(kFlash + std::clamp(shade, 0, 7)));
    }
  }
}

fli::IndexedFrame render(int frame) {
  const double t = loopPhase(frame, kFrames);
  const int inLoop = frame % kFrames;
  const fli::Palette p = palette(frame);
  Canvas c = skyAndSea();
  drawLighthouse(c, t);
  drawQuayAndHouses(c);
  const Boat boats[] = {{{176, 150}, 0.0, 1.0, kHullBlue, true},
                        {{250, 176}, 0.4, 1.2, kHullRed, false},
                        {{66, 166}, 0.7, 0.7, kHullRed, true}};
  // The boats come after the quay because the one at (66, 166) reaches up in front of its wall
  // with its sails.
  for (const Boat& b : boats) drawBoat(c, b, t);
  if (inLoop == kBoltFrame || inLoop == kBoltFrame + 2) drawBolt(c);
  if (inLoop == kBoltFrame + 1) {
    // The bolt has to be in the picture before flash() runs; it then shows as a brighter streak in
    // the grain.
    drawBolt(c);
    flash(c, p);
  }
  return {std::move(c.pixels()), p};
}

}  // namespace

Scene harbourScene() {
  return {"HAFEN.FLI", "Harbour before the storm", kFrames, &render};
}

}  // namespace wtp1::animgen
