// The parts of wtpfli import that need no video: fitting the picture to the 4:3 screen, the
// ticks a frame is shown at, the game's drawing colour and the palette around it, scene cuts,
// the remapping that keeps still pixels as they were, and the page's coded store of a scene's
// pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "media/fli_decoder.hpp"
#include "wtpfli/compact_pictures.hpp"
#include "wtpfli/import_geometry.hpp"
#include "wtpfli/import_palette.hpp"
#include "wtpfli/import_remap.hpp"
#include "wtpfli/import_timing.hpp"
#include "wtpfli/progress.hpp"

namespace wtp1::fli {
namespace {

TEST(ImportFit, CropsOrPadsForTheFourByThreeScreen) {
  struct Case {
    const char* what;
    SourceShape source;
    Fit fit;
    // The scaled size is taken before the turn, so at 90 and 270 degrees it is the destination
    // with its sides swapped: 200x320 for a place of 320x200.
    FitPlan want;  // crop, dest, scaled, turn
  };
  // The 320x200 screen is seen at 4:3, so its pixels are taller than wide. Cropping 640x360 keeps
  // 360 * 4 / 3 = 480 columns, with (640 - 480) / 2 = 80 cut at the left; padding it gives 200 *
  // 360 / 480 = 150 rows and bars of 25. Turned by 90 it stands 360 wide and 640 high, of which
  // 360 * 3 / 4 = 270 rows are kept, and these are coded columns; the crop starts at the even 184,
  // not at the exact middle 185.
  const Case cases[] = {
      {"4:3 fills the screen as it is",
       {640, 480, 1, 1, 0},
       Fit::crop,
       {0, 0, 640, 480, 0, 0, 320, 200, 320, 200, 0}},
      {"16:9 loses its sides",
       {640, 360, 1, 1, 0},
       Fit::crop,
       {80, 0, 480, 360, 0, 0, 320, 200, 320, 200, 0}},
      {"16:9 padded keeps all, with bars above and below",
       {640, 360, 1, 1, 0},
       Fit::pad,
       {0, 0, 640, 360, 0, 25, 320, 150, 320, 150, 0}},
      {"a tall picture loses top and bottom",
       {480, 640, 1, 1, 0},
       Fit::crop,
       {0, 140, 480, 360, 0, 0, 320, 200, 320, 200, 0}},
      {"a tall picture padded gets bars at the sides",
       {480, 640, 1, 1, 0},
       Fit::pad,
       {0, 0, 480, 640, 70, 0, 180, 200, 180, 200, 0}},
      {"wide pixels make 480x480 look 4:3",
       {480, 480, 4, 3, 0},
       Fit::crop,
       {0, 0, 480, 480, 0, 0, 320, 200, 320, 200, 0}},
      {"an unknown aspect counts as square",
       {640, 480, 0, 1, 0},
       Fit::crop,
       {0, 0, 640, 480, 0, 0, 320, 200, 320, 200, 0}},
      {"a phone video turned upright is cropped in its coded width",
       {640, 360, 1, 1, 90},
       Fit::crop,
       {184, 0, 270, 360, 0, 0, 320, 200, 200, 320, 90}},
      {"turned and padded: scaled across its coded rows",
       {640, 360, 1, 1, 270},
       Fit::pad,
       {0, 0, 640, 360, 92, 0, 135, 200, 200, 135, 270}},
      {"upside down changes nothing in size",
       {640, 480, 1, 1, 180},
       Fit::pad,
       {0, 0, 640, 480, 0, 0, 320, 200, 320, 200, 180}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FitPlan got = planFit(c.source, c.fit);
    const auto fields = [](const FitPlan& p) {
      return std::array{p.cropLeft,    p.cropTop,      p.cropWidth, p.cropHeight,
                        p.destX,       p.destY,        p.destWidth, p.destHeight,
                        p.scaledWidth, p.scaledHeight, p.clockwise};
    };
    EXPECT_EQ(fields(got), fields(c.want));
  }
  EXPECT_THROW(planFit({0, 480, 1, 1, 0}, Fit::crop), std::invalid_argument);
  EXPECT_THROW(planFit({640, 480, 1, 1, 45}, Fit::crop), std::invalid_argument);
}

TEST(ImportFit, TurnsThePictureClockwiseIntoItsPlace) {
  // A 3x2 picture whose pixels carry their own number in red.
  std::vector<std::uint8_t> picture(3 * 2 * 3, 0);
  // Numbers start at 1 because 0 is what the untouched screen holds.
  for (int i = 0; i < 6; ++i)
    picture[static_cast<std::size_t>(i) * 3] = static_cast<std::uint8_t>(i + 1);
  struct Case {
    int clockwise;
    int width;              // after turning
    std::vector<int> rows;  // the numbers, row by row
  };
  // At 90 degrees clockwise the left column, read from the bottom up as 4 then 1, becomes the top
  // row.
  for (const Case& c : {Case{0, 3, {1, 2, 3, 4, 5, 6}}, Case{90, 2, {4, 1, 5, 2, 6, 3}},
                        Case{180, 3, {6, 5, 4, 3, 2, 1}}, Case{270, 2, {3, 6, 2, 5, 1, 4}}}) {
    SCOPED_TRACE(c.clockwise);
    std::vector<std::uint8_t> screen(kPixelCount * 3, 0);
    placeTurned(picture, 3, 2, c.clockwise, screen, 10, 20);
    std::vector<int> got;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const int x = 10 + static_cast<int>(i) % c.width;
      const int y = 20 + static_cast<int>(i) / c.width;
      got.push_back(screen[(static_cast<std::size_t>(y) * kWidth + x) * 3]);
    }
    EXPECT_EQ(got, c.rows);
    EXPECT_EQ(screen[(20 * kWidth + 9) * 3], 0) << "nothing left of the place";
  }
}

TEST(ImportTiming, AFrameIsShownWhereATickFallsInItsTime) {
  const double t = 1 / kTicksPerSecond;
  // Ten ticks at 1.0 + k * t, with k from 0 to 9. Asking with anyTickIn hands nothing out, so the
  // cases do not disturb one another; the last finds nothing because tick 9 is the final one and
  // lies before 9.5 * t.
  TickSchedule schedule(1.0, 10);
  struct Case {
    double from, to;
    bool shown;
  };
  for (const Case& c :
       {Case{0.0, 0.9, false}, Case{0.96, 1.04, true}, Case{1.0 + 0.2 * t, 1.0 + 0.8 * t, false},
        Case{1.0 + 0.8 * t, 1.0 + 1.1 * t, true}, Case{1.0 + 9.5 * t, 3.0, false}}) {
    EXPECT_EQ(schedule.anyTickIn(c.from, c.to), c.shown) << c.from << " to " << c.to;
  }
  schedule.ticksBefore(1.0 + 3.5 * t);  // ticks 0 to 3 handed out
  // Ticks 0 to 3 are gone, so a span must reach tick 4 at 1.0 + 4 * t to count again.
  EXPECT_FALSE(schedule.anyTickIn(1.0, 1.0 + 3.2 * t));
  EXPECT_TRUE(schedule.anyTickIn(1.0, 1.0 + 4.2 * t));
}

TEST(ImportTiming, EachTickShowsTheFrameOnScreenAtIt) {
  struct Case {
    const char* what;
    double start;
    int maxTicks;
    std::vector<double> frameTimes;  // then the end of the last frame
    std::vector<int> ticks;          // ticks handed out at each of those times
  };
  const double t = 1 / kTicksPerSecond;
  // The count at each time belongs to the frame that was on screen until then, so the first time
  // gives 0. With t about 0.055 s, ticks fall at 0, 0.055, 0.110 and 0.165: at 25 frames a second,
  // the frame from 0.12 to 0.16 meets none of them. A frame stamped 0.9 ms after a tick still gets
  // that tick, as it is not counted for the frame before.
  const Case cases[] = {
      {"a frame a tick", 0, 100, {0, t, 2 * t, 3 * t}, {0, 1, 1, 1}},
      {"25 frames a second: some frames show at no tick",
       0,
       100,
       {0, 0.04, 0.08, 0.12, 0.16},
       {0, 1, 1, 1, 0}},
      {"10 frames a second: frames show at one or two ticks",
       0,
       100,
       {0, 0.1, 0.2, 0.3},
       {0, 2, 2, 2}},
      {"stamps a millisecond late still count", 0, 100, {0, t + 0.0009, 2 * t + 0.0009}, {0, 1, 1}},
      {"frames before the start hand out nothing", 1.0, 100, {0.5, 0.9, 1.02, 1.12}, {0, 0, 1, 2}},
      {"no more ticks than asked for", 0, 3, {0, 0.5, 1.0}, {0, 3, 0}},
      {"time going backwards hands out nothing", 0, 100, {0, 0.2, 0.1, 0.3}, {0, 4, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A schedule remembers what it handed out, so each case needs its own.
    TickSchedule schedule(c.start, c.maxTicks);
    std::vector<int> got;
    for (const double time : c.frameTimes) got.push_back(schedule.ticksBefore(time));
    EXPECT_EQ(got, c.ticks);
  }
  EXPECT_EQ(ticksIn(0), 0);
  // A started tick counts as a whole one: about 18.2 in a second become 19, and about 1092.4 in a
  // minute become 1093.
  EXPECT_EQ(ticksIn(1), 19);
  EXPECT_EQ(ticksIn(60), 1093);
}

Palette paletteOf(std::vector<Rgb> colours) {
  Palette palette{};
  std::copy(colours.begin(), colours.end(), palette.begin());
  return palette;
}

// The bytes are copied as they lie, red, green and blue of one entry after another, which suits
// the game's flat palette.
display::Palette asDisplayPalette(const Palette& palette) {
  display::Palette flat{};
  std::memcpy(flat.data(), palette.data(), flat.size());
  return flat;
}

TEST(ImportPalette, TheGamesDrawingColourIsTheMarkColour) {
  struct Case {
    const char* what;
    std::vector<Rgb> colours;
    Rgb mark;
    std::uint8_t markIndex;
  };
  // The first group stays below the sum of 130 at which the game takes an entry for drawing (its
  // brightest is 90); the second lies above it throughout (135 to 150). In the third, 189 comes
  // first in the clip, so the mark with 8 + 63 + 63 = 134 must be put before it.
  const std::vector<Rgb> dark = {{10, 0, 0}, {2, 2, 2}, {30, 30, 30}, {0, 40, 20}};
  const std::vector<Rgb> light = {{50, 50, 50}, {63, 40, 40}, {45, 45, 45}};
  const std::vector<Rgb> mixed = {{63, 63, 63}, {60, 60, 0}, {1, 1, 1}, {20, 20, 20}};
  // Entry 0 is black in every case: the game paints the set-up page and the border in it.
  const Case cases[] = {
      {"a dark clip", dark, {63, 63, 63}, 1},
      {"a light clip", light, {63, 8, 63}, 1},
      {"light colours of the clip come after the mark", mixed, {8, 63, 63}, 1},
      {"no colours at all", {}, {63, 63, 63}, 1},
      {"a clip with black of its own", {{0, 0, 0}, {40, 40, 40}}, {63, 63, 63}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint8_t markIndex = 99;
    const Palette palette = arrangePalette(c.colours, c.mark, markIndex);
    EXPECT_EQ(palette[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(markIndex, c.markIndex);
    EXPECT_EQ(palette[markIndex], c.mark);
    // The game's own rule, as its player applies it to a colour chunk.
    EXPECT_EQ(media::chooseTextColour(asDisplayPalette(palette)), markIndex);
    EXPECT_EQ(drawingColourIndex(palette), markIndex);
    for (const Rgb& colour : c.colours) {
      EXPECT_NE(std::find(palette.begin(), palette.end(), colour), palette.end());
    }
  }
  std::uint8_t ignored = 0;
  // Black and the mark take two of the 256 entries: 254 colours just fit, 255 do not.
  EXPECT_THROW(arrangePalette(std::vector<Rgb>(255, Rgb{1, 2, 3}), {63, 63, 63}, ignored),
               std::invalid_argument);
  EXPECT_NO_THROW(arrangePalette(std::vector<Rgb>(254, Rgb{1, 2, 3}), {63, 63, 63}, ignored));
}

TEST(ImportPalette, DrawingColourIndexFollowsTheGamesRule) {
  // All below 130 but the entries 5 (140) and 9 (189); none; two brightest of equal sum.
  Palette some = paletteOf(std::vector<Rgb>(16, Rgb{10, 10, 10}));
  some[5] = {50, 50, 40};
  some[9] = {63, 63, 63};
  Palette none = paletteOf({{10, 10, 10}, {40, 40, 40}, {40, 40, 40}, {5, 5, 5}});
  // The tool's rule is held against the game's own function, without a written index. In the
  // second palette no entry reaches 130 and entries 1 and 2 tie at 120, so both must also agree on
  // the fallback and on the tie.
  for (const Palette& palette : {some, none, Palette{}}) {
    EXPECT_EQ(drawingColourIndex(palette), media::chooseTextColour(asDisplayPalette(palette)));
  }
}

// Picture colours run from 0 to 255 per channel, palette entries from 0 to 63; i % 3 walks red,
// green and blue.
std::vector<std::uint8_t> filledPicture(Rgb8 colour) {
  std::vector<std::uint8_t> rgb(kPixelCount * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = colour[i % 3];
  return rgb;
}

TEST(ImportPalette, TheMarkColourStandsOutAgainstThePicture) {
  struct Case {
    const char* what;
    Rgb8 picture;
    Rgb notThis;
  };
  for (const Case& c : {Case{"dark: white", {10, 10, 20}, {0, 0, 0}},
                        Case{"white: a strong colour", {250, 250, 250}, {63, 63, 63}},
                        Case{"yellow: not yellow", {250, 250, 30}, {63, 63, 8}},
                        Case{"magenta: not magenta", {250, 30, 250}, {63, 8, 63}}}) {
    SCOPED_TRACE(c.what);
    const Rgb mark = chooseMarkColour(CoarseHistogram::of(filledPicture(c.picture)));
    EXPECT_NE(mark, c.notThis);
    // A mark below this sum could be passed over by the game's rule in favour of another entry.
    EXPECT_GE(mark[0] + mark[1] + mark[2], kDrawingColourSum);
  }
  EXPECT_EQ(chooseMarkColour(CoarseHistogram::of(filledPicture({0, 0, 0}))), (Rgb{63, 63, 63}));
}

TEST(ImportScenes, ANewSceneStartsWhereTheColoursChangeForGood) {
  const CoarseHistogram red = CoarseHistogram::of(filledPicture({200, 20, 20}));
  const CoarseHistogram blue = CoarseHistogram::of(filledPicture({20, 20, 200}));
  struct Case {
    const char* what;
    std::vector<const CoarseHistogram*> pictures;
    std::vector<int> cuts;  // picture numbers where scenes start
  };
  const auto repeat = [](const CoarseHistogram* h, int n) {
    return std::vector<const CoarseHistogram*>(static_cast<std::size_t>(n), h);
  };
  const auto join = [](std::vector<const CoarseHistogram*> a,
                       const std::vector<const CoarseHistogram*>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"one scene", repeat(&red, 20), {0}},
      {"a cut", join(repeat(&red, 12), repeat(&blue, 12)), {0, 12}},
      {"a flash in the first half second is no cut",
       join(join(repeat(&red, 3), repeat(&blue, 1)), repeat(&red, 10)),
       {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SceneCuts judges each picture by those before it, so pictures go in order and each case
    // starts afresh. The first picture opens a scene by itself.
    SceneCuts cuts;
    std::vector<int> got;
    for (std::size_t i = 0; i < c.pictures.size(); ++i) {
      if (cuts.startsScene(*c.pictures[i])) got.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(got, c.cuts);
  }
  // Equal pictures are at distance 0, and pictures without a shared colour at 1.
  EXPECT_DOUBLE_EQ(red.distance(red), 0.0);
  EXPECT_DOUBLE_EQ(red.distance(blue), 1.0);
}

TEST(ImportRemap, APixelKeepsItsIndexWhileItsColourStaysNear) {
  struct Case {
    Rgb8 now;
    Rgb8 whenChosen;
    int distance;
    bool keeps;
  };
  // The largest difference in a single channel decides, and the limit itself still keeps: 16
  // against 10 is 6 and stays, 17 is 7 and goes. The last case differs by 255 in each channel and
  // would fail if the differences were added up.
  for (const Case& c :
       {Case{{10, 20, 30}, {10, 20, 30}, 0, true}, Case{{16, 20, 30}, {10, 20, 30}, 6, true},
        Case{{17, 20, 30}, {10, 20, 30}, 6, false}, Case{{10, 20, 24}, {10, 20, 30}, 6, true},
        Case{{10, 20, 23}, {10, 20, 30}, 6, false}, Case{{0, 255, 0}, {255, 0, 255}, 255, true}}) {
    EXPECT_EQ(keepsIndex(c.now, c.whenChosen, c.distance), c.keeps)
        << int(c.now[0]) << "," << int(c.now[1]) << "," << int(c.now[2]);
  }
}

// A grey ramp across the picture, with a bright box at x0..x0+39, rows 80..119.
std::vector<std::uint8_t> rampWithBox(int x0, int noise = 0) {
  std::vector<std::uint8_t> rgb(kPixelCount * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool box = x >= x0 && x < x0 + 40 && y >= 80 && y < 120;
      // The wobble depends on position alone, from -noise to +noise, so the same arguments give
      // the same picture.
      const int wobble = noise * (((x * 7 + y * 13) % 3) - 1);
      // Noise can push the ramp below 0 at its left end, where a cast alone would wrap to a bright
      // value.
      const auto v =
          static_cast<std::uint8_t>(std::clamp((box ? 240 : x * 200 / kWidth) + wobble, 0, 255));
      for (std::size_t c = 0; c < 3; ++c)
        rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3 + c] = v;
    }
  }
  return rgb;
}

Palette greyPalette(int entries) {
  Palette palette{};
  for (int i = 0; i < entries; ++i) {
    // Runs from black to 63 in near-equal steps, 0, 4, 8, 12 and so on for 16 entries; it needs at
    // least two entries, as it divides by entries - 1.
    const auto v = static_cast<std::uint8_t>(i * 63 / (entries - 1));
    palette[static_cast<std::size_t>(i)] = {v, v, v};
  }
  return palette;
}

TEST(ImportRemap, StillPartsKeepTheirIndexesFrameAfterFrame) {
  // Few greys, so the ramp is dithered, and entry 3 reserved for the drawing colour.
  const Palette palette = greyPalette(16);
  StableRemapper remapper(palette, 3, RemapSettings{1.0f, 6});
  const std::vector<std::uint8_t> first = remapper.remap(rampWithBox(40));
  EXPECT_EQ(std::count(first.begin(), first.end(), 3), 0) << "the reserved entry is never used";
  // The same picture with noise below the keep distance: nothing changes.
  EXPECT_EQ(remapper.remap(rampWithBox(40, 3)), first);
  // The box moves: only the columns it left and entered change.
  const std::vector<std::uint8_t> moved = remapper.remap(rampWithBox(200));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Outside the box's old and new place even the dither must stand still, although the errors
      // spread from the box differ now.
      const bool touched = y >= 80 && y < 120 && ((x >= 40 && x < 80) || (x >= 200 && x < 240));
      const auto p = static_cast<std::size_t>(y) * kWidth + x;
      if (!touched) {
        ASSERT_EQ(moved[p], first[p]) << x << "," << y;
      }
    }
  }
  // Guards against a remapper that passes by never changing anything.
  EXPECT_NE(moved, first);
  // Without the keep rule the dither pattern of the ramp moves with the box's errors.
  StableRemapper forgetful(palette, 3, RemapSettings{1.0f, -1});
  const std::vector<std::uint8_t> again = forgetful.remap(rampWithBox(40));
  EXPECT_NE(forgetful.remap(rampWithBox(40, 3)), again);
}

TEST(ImportRemap, EveryColourFindsItsNearestAllowedEntry) {
  const Palette palette =
      paletteOf({{0, 0, 0}, {63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 63}, {32, 32, 32}});
  const std::vector<std::uint8_t> allowed = {0, 1, 2, 3, 5};  // not white
  NearestColour nearest(palette, allowed);
  struct Case {
    int r, g, b;
    std::uint8_t want;
  };
  // With entry 4 not allowed, full white falls to the grey entry 5. A dark red of 60 lies nearer
  // to black (60 away) than to full red (195 away).
  for (const Case& c :
       {Case{0, 0, 0, 0}, Case{250, 10, 10, 1}, Case{10, 240, 0, 2}, Case{0, 0, 200, 3},
        Case{255, 255, 255, 5}, Case{120, 130, 128, 5}, Case{60, 0, 0, 0}}) {
    EXPECT_EQ(nearest.of(c.r, c.g, c.b), c.want) << c.r << "," << c.g << "," << c.b;
  }
}

// Every picture comes back as it went in, whatever its content: the store must lose nothing.
TEST(ImportCompactPictures, GivesBackEveryPictureExactly) {
  constexpr int kW = 320;
  constexpr int kH = 200;
  std::mt19937 random(7);
  const auto picture = [&](int kind) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kW) * kH * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
      const auto x = static_cast<int>((i / 3) % kW);
      const auto y = static_cast<int>((i / 3) / kW);
      const auto noise = static_cast<int>(random() % 7) - 3;
      switch (kind) {
        case 0:
          rgb[i] = 0;
          break;  // black bars
        case 1:
          rgb[i] = static_cast<std::uint8_t>(random());
          break;  // pure noise
        case 2:
          // The sum wraps at 256, so the smooth slopes also hold sudden jumps.
          rgb[i] = static_cast<std::uint8_t>(x + y * (i % 3) + noise);
          break;  // camera-like
        default:
          rgb[i] = (x / 8 + y / 8) % 2 != 0 ? 255 : 0;
          break;  // hard edges
      }
    }
    return rgb;
  };
  CompactPictures store(kW, kH);
  std::vector<std::vector<std::uint8_t>> given;
  for (int kind = 0; kind < 4; ++kind) {
    given.push_back(picture(kind));
    store.append(given.back());
  }
  std::vector<std::uint8_t> back(given[0].size());
  for (std::size_t i = 0; i < given.size(); ++i) {
    // All pictures are stored before the first is read, so a later append must leave earlier ones
    // intact.
    store.read(i, back);
    EXPECT_EQ(back, given[i]) << "picture " << i;
  }
  // The four pictures take 4 * 192,000 = 768,000 bytes raw and the limit is 512,000. The noise
  // picture hardly shrinks, so the other three must bring the gain.
  EXPECT_LT(store.bytesHeld(), given.size() * given[0].size() * 2 / 3);
  store.clear();
  EXPECT_EQ(store.size(), 0U);
  EXPECT_EQ(store.bytesHeld(), 0U);
  EXPECT_THROW(store.append(std::vector<std::uint8_t>(10)), std::runtime_error);
}

TEST(ImportProgress, TheBarShowsFramesDoneOfHowManyOnlyWhereItIsShown) {
  std::ostringstream hidden;
  ProgressBar quiet(hidden, false);
  quiet.update(5, 10);
  quiet.finish();
  EXPECT_EQ(hidden.str(), "");

  struct Case {
    int done, total;
    std::string shows;
  };
  // A total of 0 stands for an unknown one and shows as a question mark. For 10 of 40 the bar
  // fills 30 * 10 / 40 = 7.5, cut to 7 cells. That expected text stops before the time left, which
  // depends on how long the run took.
  for (const Case& c : {Case{0, 0, "0 of ? frames"}, Case{3, 0, "3 of ? frames"},
                        Case{10, 40, "[#######.......................] 10 of 40 frames, "},
                        Case{40, 40, "] 40 of 40 frames, 0:00 left"}}) {
    std::ostringstream terminal;
    ProgressBar bar(terminal, true);
    bar.update(c.done, c.total);
    EXPECT_NE(terminal.str().find(c.shows), std::string::npos) << terminal.str();
    // The carriage return takes the cursor to the start of the line, so each update writes over
    // the one before.
    EXPECT_EQ(terminal.str().front(), '\r');
    bar.finish();
    EXPECT_EQ(terminal.str().back(), '\r') << "the line is cleared at the end";
  }
}

}  // namespace
}  // namespace wtp1::fli
