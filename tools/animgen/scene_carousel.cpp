// KARUSSEL: a fairground carousel at night with chasing lights (palette rotation), a turning
// Ferris wheel and tents. Once a loop the power fails: the colours fade out, the picture goes
// black for two frames, and everything comes back at once.
#include <algorithm>
#include <array>
#include <cmath>

#include "animgen/canvas.hpp"
#include "animgen/scenes.hpp"

namespace wtp1::animgen {
namespace {

// Composes a night scene from a cached sky and ground, then a wheel, tents, bulb strings and a
// carousel drawn back to front at the loop phase t. The bulbs are painted with four palette
// entries whose colours litPalette() rotates, so the chase needs no change to the bulb pixels.
// render() also stages the power cut: it dims the palette for some frames, then returns a black
// picture without drawing anything. The turning parts need not come full circle in a loop, as long
// as they end on a position that looks the same.
constexpr int kFrames = 96;  // a multiple of the light chase's 12 frames
constexpr int kChaseSteps = 4;
constexpr int kFramesPerChaseStep = 3;
// Counted from frame 0 of the loop, frames 60 to 64 fade, 65 and 66 are black, and 67 is fully lit
// again.
constexpr int kFadeStart = 60;  // five fading frames, then two black ones
constexpr int kFadeFrames = 5;
constexpr int kBlackFrames = 2;

enum : std::uint8_t {
  kSky = 2,  // 12 shades, dark to the glow around the carousel
  kStar = 14,
  kStarWarm,
  kMoon,
  kMoonShade,
  kGround = 18,  // 6 shades, lit to dark
  kSteel = 24,
  kCabin,
  kCabinOther,
  kTentRed = 28,
  kTentCream,
  kTentYellow,
  kTentDark,
  kRoofRed = 32,
  kRoofCream,
  kTrim,
  kRoofTop,
  kValance,
  kPlatform,
  kPlatformEdge,
  kDrum,
  kMirror,
  kPole,
  kPoleDark,
  // The coats fill 43 to 46, the saddles 47 and 48 and the bulbs 50 to 53. The drawing code adds
  // an offset to these bases, so the blocks must stay unbroken.
  kHorse = 43,   // 4 coats
  kSaddle = 47,  // 2 saddles
  kMane = 49,
  kChase = 50,  // 4 bulbs, rotated
};

constexpr int kSkyShades = 12;
constexpr double kCentreX = 160;
// The sky lit from the carousel, the glow flattened towards the horizon.
constexpr Glow kSkyGlow{
    .centre = {kCentreX, 120}, .shades = kSkyShades, .step = 16, .stretch = 1.5};

fli::Palette litPalette(int frame) {
  fli::Palette p = basePalette();
  setRamp(p, kSky, kSkyShades, rgb(1, 2, 8), rgb(22, 14, 26));
  p[kStar] = rgb(52, 54, 60);
  p[kStarWarm] = rgb(60, 54, 36);
  p[kMoon] = rgb(60, 60, 50);
  p[kMoonShade] = rgb(4, 6, 14);
  setRamp(p, kGround, 6, rgb(34, 24, 14), rgb(4, 4, 6));
  p[kSteel] = rgb(26, 28, 34);
  p[kCabin] = rgb(50, 14, 12);
  p[kCabinOther] = rgb(12, 30, 50);
  p[kTentRed] = rgb(46, 8, 10);
  p[kTentCream] = rgb(54, 50, 40);
  p[kTentYellow] = rgb(56, 46, 10);
  p[kTentDark] = rgb(8, 6, 8);
  p[kRoofRed] = rgb(54, 8, 10);
  p[kRoofCream] = rgb(60, 56, 44);
  p[kTrim] = rgb(58, 46, 12);
  p[kRoofTop] = rgb(30, 4, 8);
  p[kValance] = rgb(12, 18, 44);
  p[kPlatform] = rgb(36, 22, 10);
  p[kPlatformEdge] = rgb(52, 40, 12);
  p[kDrum] = rgb(20, 8, 28);
  p[kMirror] = rgb(44, 50, 58);
  p[kPole] = rgb(60, 50, 16);
  p[kPoleDark] = rgb(40, 30, 8);
  const fli::Rgb coats[] = {rgb(58, 58, 56), rgb(36, 20, 8), rgb(12, 12, 14), rgb(40, 40, 44)};
  for (int i = 0; i < 4; ++i) p[kHorse + i] = coats[i];
  p[kSaddle] = rgb(54, 8, 10);
  p[kSaddle + 1] = rgb(8, 18, 52);
  p[kMane] = rgb(50, 44, 10);
  const std::array<fli::Rgb, kChaseSteps> bulbs = {rgb(63, 60, 30), rgb(63, 36, 8), rgb(30, 14, 4),
                                                   rgb(22, 8, 4)};
  // Integer division holds a step for three frames. At frame 3 the shift is 1 and entry 0 takes
  // the colour entry 1 had, so the light wanders towards lower entries. Four steps of three frames
  // make the cycle of 12.
  const int shift = frame / kFramesPerChaseStep;
  for (int i = 0; i < kChaseSteps; ++i) {
    p[kChase + i] = bulbs[static_cast<std::size_t>((i + shift) % kChaseSteps)];
  }
  return p;
}

// Everything but the marks' white dims by `light`.
fli::Palette dimmed(fli::Palette p, double light) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    // White keeps its full value through the fade; the palette is a by-value copy, so the caller's
    // colours change only by assigning the result.
    if (i == kWhite) continue;
    for (auto& channel : p[i]) channel = static_cast<std::uint8_t>(std::lround(channel * light));
  }
  return p;
}

void drawSkyAndGround(Canvas& c) {
  for (int y = 0; y < fli::kHeight; ++y) {
    for (int x = 0; x < fli::kWidth; ++x) {
      const double px = x + 0.5;
      const double py = y + 0.5;
      int colour;
      if (py < 150) {
        colour = kSky + kSkyGlow.shadeAt(px, py);
      } else {
        // Cobbles in staggered rows, each a little lighter or darker, lit from the carousel.
        const int row = y / 6;
        // Stones are 10 pixels wide and 6 high, and odd rows shift by half a stone. At x = 7 the
        // even row 26 gives column 0, the odd row 27 gives (7 + 5) / 10 = 1.
        const int column = (x + (row % 2) * 5) / 10;
        const bool joint = y % 6 == 5 || (x + (row % 2) * 5) % 10 == 9;
        // Dividing the sideways distance by 2.2 stretches the pool of light into a wide, flat
        // ellipse.
        const double d = std::hypot((px - kCentreX) / 2.2, py - 158);
        // The noise is keyed on column and row, so a whole stone gets the same extra shade.
        const int shade = static_cast<int>(d / 16) + (hashNoise(column, row, 31) < 0.35 ? 1 : 0);
        // Higher shades are darker. At d = 40 the base shade is 2, or 3 for a darker stone; a
        // plain stone then gets 1 and its joint 3. The clamp keeps the result within the six
        // ground entries, also at the centre where 0 - 1 would fall below them.
        colour = kGround + std::clamp(joint ? shade + 1 : shade - 1, 0, 5);
      }
      c.put(x, y, static_cast<std::uint8_t>(colour));
    }
  }
  // Fixed noise keys put the stars in the same places on each run. Rows stop at 110, well above
  // the ground at 150; one star in seven becomes a small cross.
  for (int i = 0; i < 70; ++i) {
    const int x = static_cast<int>(hashNoise(i, 0, 21) * 320);
    const int y = static_cast<int>(hashNoise(i, 1, 21) * 110);
    const auto colour = i % 3 ? kStar : kStarWarm;
    c.put(x, y, colour);
    if (i % 7 == 0) {
      c.put(x + 1, y, colour);
      c.put(x, y + 1, colour);
      c.put(x - 1, y, colour);
      c.put(x, y - 1, colour);
    }
  }
  c.disc({284, 26}, 12, kMoon);
  // The dark disc, painted second and a little to the side, cuts the full moon down to a crescent.
  c.disc({290, 22}, 10, kMoonShade);
}

// Drawn once: the same in every frame.
const Canvas& skyAndGround() {
  static const Canvas layer = [] {
    Canvas c;
    drawSkyAndGround(c);
    return c;
  }();
  return layer;
}

// Eight spokes and cabins of two colours: a quarter turn a loop repeats exactly.
void drawFerrisWheel(Canvas& c, double t) {
  const Point hub{46, 86};
  constexpr double r = 40;
  const Point legs[] = {{20, 150}, {hub.x - 2, hub.y}, {hub.x + 2, hub.y}, {72, 150}};
  c.polygon(legs, kSteel);
  // After a loop, spoke k stands where k + 2 began. Cabin colours alternate, so the places two
  // apart match; an eighth of a turn would swap the colours.
  const auto rimPoint = [&](int k) {
    return rotated({hub.x, hub.y - r}, hub, kTau * (t / 4 + k / 8.0));
  };
  // All steel first, then the cabins, so that which cabin is drawn last never shows.
  for (int k = 0; k < 8; ++k) {
    c.line(hub, rimPoint(k), 1.2, kSteel);
    // Point 8 is a full turn from point 0, so the last segment closes the rim.
    c.line(rimPoint(k), rimPoint(k + 1), 1.6, kSteel);
  }
  for (int k = 0; k < 8; ++k) {
    const Point rim = rimPoint(k);
    // The cabin is an upright rectangle placed from the rim point and not rotated, so it hangs
    // level at any wheel angle.
    c.rect(rim.x - 5, rim.y + 1, rim.x + 5, rim.y + 9, k % 2 ? kCabin : kCabinOther);
    c.rect(rim.x - 0.5, rim.y, rim.x + 0.5, rim.y + 1, kSteel);
  }
  c.disc(hub, 3, kSteel);
}

void drawTents(Canvas& c) {
  struct Tent {
    double x;
    double width;
    double top;
    std::uint8_t stripe;
  };
  const Tent tents[] = {{232, 46, 104, kTentRed}, {280, 52, 96, kTentYellow}};
  for (const Tent& tent : tents) {
    const double base = 152;
    const double eave = tent.top + 22;
    for (int s = 0; s < 6; ++s) {
      const double x0 = tent.x + tent.width * s / 6;
      const double x1 = tent.x + tent.width * (s + 1) / 6;
      const std::uint8_t colour = s % 2 ? std::uint8_t{kTentCream} : tent.stripe;
      c.rect(x0, eave, x1, base, colour);
      // The roof's overhang shrinks from 6 pixels on the left to none in the middle and grows to 6
      // on the right. Neighbouring stripes share the same edge point, so no gap opens.
      const Point roof[] = {{tent.x + tent.width / 2, tent.top},
                            {x0 - 6 * (1 - s / 3.0), eave},
                            {x1 - 6 * (1 - (s + 1) / 3.0), eave}};
      c.polygon(roof, colour);
    }
    c.rect(tent.x + tent.width / 2 - 7, base - 24, tent.x + tent.width / 2 + 7, base, kTentDark);
  }
}

void drawBulbString(Canvas& c, Point from, Point to, double sag, int phase) {
  constexpr int bulbs = 12;
  for (int i = 0; i <= bulbs; ++i) {
    const double f = static_cast<double>(i) / bulbs;
    // The sag term is a parabola, zero at both ends and equal to sag in the middle. From (46, 46)
    // to (100, 40) with sag 14, bulb 6 hangs at (73, 57).
    const Point at{from.x + (to.x - from.x) * f,
                   from.y + (to.y - from.y) * f + sag * 4 * f * (1 - f)};
    c.disc(at, 1.8, static_cast<std::uint8_t>(kChase + (i + phase) % kChaseSteps));
  }
}

void drawHorse(Canvas& c, Point at, double scale, bool facingRight, int coat) {
  const double d = facingRight ? 1 : -1;
  // Points are given for a horse facing right, relative to its middle; d mirrors x, then the point
  // is scaled and moved into the picture.
  const auto p = [&](double x, double y) { return Point{at.x + d * x * scale, at.y + y * scale}; };
  const auto body = static_cast<std::uint8_t>(kHorse + coat);
  for (const double leg : {-8.0, -4.0, 5.0, 9.0})
    c.line(p(leg, 2), p(leg + d * 2, 13), 2 * scale, body);
  c.ellipse(at, 12 * scale, 5.5 * scale, body);
  const Point neck[] = {p(7, -3), p(12, -13), p(16, -12), p(12, 1)};
  c.polygon(neck, body);
  const Point head[] = {p(11, -15), p(20, -11), p(19, -8), p(12, -10)};
  c.polygon(head, body);
  c.line(p(10, -12), p(7, -3), 2 * scale, kMane);
  c.line(p(-12, -1), p(-17, 6), 2.2 * scale, kMane);  // tail
  c.ellipse(p(-1, -5), 5 * scale, 2.2 * scale, static_cast<std::uint8_t>(kSaddle + coat % 2));
}

void drawCarousel(Canvas& c, double t) {
  constexpr double roofBase = 72;
  constexpr double roofHalf = 96;
  // Platform and drum.
  c.ellipse({kCentreX, 154}, 108, 15, kPlatformEdge);
  c.ellipse({kCentreX, 152}, 104, 12, kPlatform);
  c.rect(kCentreX - 24, 80, kCentreX + 24, 150, kDrum);
  for (double x = kCentreX - 20; x < kCentreX + 20; x += 10) c.rect(x, 90, x + 6, 138, kMirror);

  struct Rider {
    double angle;
    int index;
  };
  std::array<Rider, 8> riders{};
  // Angle 0 is the front. The riders stand an eighth of a turn apart and make one full turn a
  // loop.
  for (int i = 0; i < 8; ++i) riders[static_cast<std::size_t>(i)] = {kTau * (t + i / 8.0), i};
  const auto drawRider = [&](const Rider& r) {
    const double depth = std::cos(r.angle);
    const double x = kCentreX + 90 * std::sin(r.angle);
    // depth is 1 at the front and -1 at the back, so the size goes from 1.0 down to 0.6.
    const double scale = 0.8 + 0.2 * depth;
    const double bob = 6 * std::sin(kTau * 3 * t + r.index * 1.7);
    c.rect(x - 1, 80, x + 1, 150 - 4 * (1 - depth), depth > 0 ? kPole : kPoleDark);
    // In the front half x grows with the angle, in the back half it shrinks, so facing right when
    // depth > 0 makes the horses look where they ride.
    drawHorse(c, {x, 120 + bob - 2 * (1 - depth)}, scale, depth > 0, r.index % 4);
  };
  for (const Rider& r : riders) {
    // The two tests split the riders without overlap, so each is drawn once, with the front half
    // painted over the back half.
    if (std::cos(r.angle) <= 0) drawRider(r);
  }
  c.rect(kCentreX - 24, 80, kCentreX + 24, 88, kValance);  // the drum's top hides the back
  for (const Rider& r : riders) {
    if (std::cos(r.angle) > 0) drawRider(r);
  }

  // Roof: a cone of turning stripes, a scalloped valance with bulbs, a flag on top.
  const Point apex{kCentreX, 26};
  for (int s = 0; s < 16; ++s) {
    // Half a turn a loop moves the roof by 8 of its 16 stripes. That is an even number, so red
    // lands on red and the loop closes.
    const double a0 = kTau * (s / 16.0 + t / 2);
    const double a1 = a0 + kTau / 16;
    // A stripe whose middle faces away is skipped; it would otherwise be painted over the visible
    // side of the cone.
    if (std::cos((a0 + a1) / 2) <= 0) continue;
    const Point stripe[] = {apex,
                            {kCentreX + roofHalf * std::sin(a0), roofBase},
                            {kCentreX + roofHalf * std::sin(a1), roofBase}};
    c.polygon(stripe, s % 2 ? kRoofCream : kRoofRed);
  }
  c.rect(kCentreX - roofHalf, roofBase, kCentreX + roofHalf, roofBase + 6, kValance);
  for (int k = 0; k < 16; ++k) {
    const double x = kCentreX - roofHalf + (k + 0.5) * roofHalf * 2 / 16;
    c.ellipse({x, roofBase + 6}, 6, 4, kValance);
    // Sixteen bulbs over four entries make four repeats, so the chase runs along the valance
    // without a break.
    c.disc({x, roofBase + 3}, 2, static_cast<std::uint8_t>(kChase + k % kChaseSteps));
  }
  c.rect(kCentreX - roofHalf - 2, roofBase - 1, kCentreX + roofHalf + 2, roofBase + 1, kTrim);
  c.rect(kCentreX - 6, 14, kCentreX + 6, 28, kRoofTop);
  const Point dome[] = {{kCentreX - 8, 14}, {kCentreX, 6}, {kCentreX + 8, 14}};
  c.polygon(dome, kTrim);
  c.rect(kCentreX - 0.5, 0, kCentreX + 0.5, 7, kSteel);
  const double wave = 1.5 * std::sin(kTau * 4 * t);
  const Point flag[] = {{kCentreX + 0.5, 0}, {kCentreX + 12, 2 + wave}, {kCentreX + 0.5, 5}};
  c.polygon(flag, kRoofRed);
}

fli::IndexedFrame render(int frame) {
  const double t = loopPhase(frame, kFrames);
  const int inLoop = frame % kFrames;
  const int sinceFade = inLoop - kFadeStart;
  // Leaves before any drawing: the pixels are all black while the palette stays lit.
  if (sinceFade >= kFadeFrames && sinceFade < kFadeFrames + kBlackFrames) {
    return {std::vector<std::uint8_t>(fli::kPixelCount, kBlack), litPalette(frame)};
  }
  Canvas c = skyAndGround();
  drawFerrisWheel(c, t);
  drawTents(c);
  drawBulbString(c, {46, 46}, {kCentreX - 60, 40}, 14, 0);
  // Phase 2 starts this string half a chase cycle away from the first one.
  drawBulbString(c, {kCentreX + 60, 40}, {300, 70}, 16, 2);
  drawCarousel(c, t);
  fli::Palette p = litPalette(frame);
  if (sinceFade >= 0 && sinceFade < kFadeFrames) {
    // Five even steps, from 5/6 at frame 60 to 1/6 at frame 64. The light does not reach zero
    // here; the black frames follow.
    p = dimmed(p, 1 - (sinceFade + 1.0) / (kFadeFrames + 1));
  }
  return {std::move(c.pixels()), p};
}

}  // namespace

Scene carouselScene() {
  return {"KARUSSEL.FLI", "Carousel at night", kFrames, &render};
}

}  // namespace wtp1::animgen
