// The page's importer, natively: its scaling and colour conversion of the browser's pictures,
// and an import from pictures at their times to a whole FLI file.
#include "wtpfli_web/web_import.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "fli/fli_examine.hpp"
#include "wtpfli_web/picture_scaler.hpp"

namespace wtp1::fli {
namespace {

TEST(WebPictureScaler, KeepsFlatPlanesFlatAndRampsInOrder) {
  struct Case {
    int fromWidth, fromHeight, toWidth, toHeight;
  };
  // The sizes cover reducing both ways, narrowing while growing in height, and enlarging both
  // ways.
  for (const Case c : {Case{480, 360, 320, 200}, Case{240, 180, 160, 200}, Case{100, 50, 320, 200},
                       Case{1440, 1080, 320, 200}}) {
    SCOPED_TRACE(std::to_string(c.fromWidth) + "x" + std::to_string(c.fromHeight));
    // Any set of weights that does not add up to exactly one, or a rounding that drifts, would
    // move some pixel off 77.
    std::vector<std::uint8_t> flat(static_cast<std::size_t>(c.fromWidth) * c.fromHeight, 77);
    std::vector<std::uint8_t> out;
    PlaneScaler scaler(c.fromWidth, c.fromHeight, c.toWidth, c.toHeight);
    // The plane is given as first byte, width, height, bytes from row to row and bytes from pixel
    // to pixel.
    scaler.scale({flat.data(), c.fromWidth, c.fromHeight, c.fromWidth, 1}, out);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(c.toWidth) * c.toHeight);
    EXPECT_TRUE(std::ranges::all_of(out, [](std::uint8_t v) { return v == 77; }));

    // A ramp across, as the second of two interleaved channels: it stays in order and spans.
    std::vector<std::uint8_t> ramp(flat.size() * 2);
    // The ramp runs from 0 at the left to 255 at the right; at width 100, column 50 is 50 * 255 /
    // 99 = 128. The first channel stays 0, so a scaler that ignored the step of 2 would mix zeros
    // in and break the order.
    for (int y = 0; y < c.fromHeight; ++y) {
      for (int x = 0; x < c.fromWidth; ++x) {
        ramp[(static_cast<std::size_t>(y) * c.fromWidth + x) * 2 + 1] =
            static_cast<std::uint8_t>(x * 255 / (c.fromWidth - 1));
      }
    }
    scaler.scale({ramp.data() + 1, c.fromWidth, c.fromHeight, c.fromWidth * 2, 2}, out);
    const auto row = std::span(out).subspan(static_cast<std::size_t>(c.toHeight / 2) * c.toWidth,
                                            static_cast<std::size_t>(c.toWidth));
    EXPECT_TRUE(std::ranges::is_sorted(row));
    // The ends have some room because scaling may blend the outermost columns with their
    // neighbours.
    EXPECT_LE(row.front(), 10);
    EXPECT_GE(row.back(), 245);
  }
  // A scaler is tied to the source size it was built for. Reading this 16-byte plane as 8x8 would
  // run past its end, so it must throw instead.
  PlaneScaler scaler(8, 8, 4, 4);
  std::vector<std::uint8_t> small(16), out;
  EXPECT_THROW(scaler.scale({small.data(), 4, 4, 4, 1}, out), std::invalid_argument);
}

TEST(WebYuvToRgb, ConvertsTheLimitedRangeAsTheMatrixSays) {
  struct Case {
    std::uint8_t y, u, v;
    YuvMatrix matrix;
    int r, g, b;
  };
  // Each within 2 of the ideal colour: swscale's truncation is matched.
  const Case cases[] = {
      {16, 128, 128, YuvMatrix::bt601, 0, 0, 0},  {235, 128, 128, YuvMatrix::bt601, 254, 254, 254},
      {81, 90, 240, YuvMatrix::bt601, 255, 0, 0}, {63, 102, 240, YuvMatrix::bt709, 255, 0, 0},
      {145, 54, 34, YuvMatrix::bt601, 0, 255, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "," + std::to_string(c.u) + "," + std::to_string(c.v));
    // Two pixels share one pair of colour samples, as in subsampled video. Both must come out
    // alike, which the last check of the loop compares.
    const std::vector<std::uint8_t> luma(2, c.y), blue(1, c.u), red(1, c.v);
    std::vector<std::uint8_t> rgb;
    yuvToRgb(luma, blue, red, 2, 1, c.matrix, rgb);
    ASSERT_EQ(rgb.size(), 6u);
    EXPECT_NEAR(rgb[0], c.r, 2);
    EXPECT_NEAR(rgb[1], c.g, 2);
    EXPECT_NEAR(rgb[2], c.b, 2);
    EXPECT_TRUE(std::equal(rgb.begin(), rgb.begin() + 3, rgb.begin() + 3));
  }
}

// The buffer starts as all 255 and only three bytes of each four are overwritten, so the alpha
// byte stays opaque.
std::vector<std::uint8_t> solid(int width, int height, std::uint8_t level) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 255);
  for (std::size_t i = 0; i < rgba.size(); i += 4) std::fill_n(rgba.begin() + i, 3, level);
  return rgba;
}

// 4:3 out of 640x360 is 480 wide, with (640 - 480) / 2 = 80 cut off at the left. Tick 18 begins at
// 0.989 s, still inside the second, so ticks 0 to 18 make 19 frames.
TEST(WebImport, PicturesAtTheirTimesBecomeAFrameATick) {
  WebImport import({640, 360, Fit::crop, 1.0});
  const FitPlan& plan = import.plan();
  EXPECT_EQ(plan.cropWidth, 480);
  EXPECT_EQ(plan.cropLeft, 80);
  EXPECT_EQ(import.ticksWanted(), 19);
  // 10 pictures a second, getting lighter, for longer than the second kept.
  bool more = true;
  int handed = 0;
  // The pictures are handed over already cropped to the plan's 480x360. The bound of 30 stops the
  // loop if the importer never says it has enough, and keeps the level within a byte: 29 * 8 =
  // 232.
  for (; more && handed < 30; ++handed) {
    more = import.addRgba(solid(480, 360, static_cast<std::uint8_t>(handed * 8)), 480, 360,
                          handed / 10.0, 0.1);
  }
  EXPECT_FALSE(more);
  EXPECT_EQ(handed, 11) << "the picture at 1 s shows the second's last ticks";
  // Once it has enough, the importer goes on saying so.
  EXPECT_FALSE(import.addRgba(solid(480, 360, 0), 480, 360, 1.1, 0.1));
  const std::vector<std::uint8_t> file = import.finish();
  const FliInfo info = inspectFli(file);
  EXPECT_TRUE(info.accepted) << info.reason;
  EXPECT_EQ(info.frameCount, 19);
  EXPECT_EQ(info.headerFileSize, file.size());
  // Finishing twice gives the same bytes, so asking again is harmless to the result.
  EXPECT_EQ(import.finish(), file);
}

// As phones film: coded sideways, turned a quarter clockwise for display. The fit crops the
// coded height, which becomes the shown width.
TEST(WebImport, PlansATurnedPictureAsShown) {
  // The plan stays in coded terms: the shown width of 480 is the coded height, cut by (640 - 480)
  // / 2 = 80 at the top, and the scaled 200x320 becomes 320x200 once turned. The pictures are
  // handed in unturned too.
  WebImport import({360, 640, Fit::crop, 1.0, 90});
  const FitPlan& plan = import.plan();
  EXPECT_EQ(plan.cropWidth, 360);
  EXPECT_EQ(plan.cropHeight, 480);
  EXPECT_EQ(plan.cropTop, 80);
  EXPECT_EQ(plan.scaledWidth, 200);
  EXPECT_EQ(plan.scaledHeight, 320);
  EXPECT_TRUE(import.addRgba(solid(360, 480, 90), 360, 480, 0, 0.1));
}

TEST(WebImport, RefusesWhatItCannotTake) {
  // 45 degrees is no quarter turn; the next two are refused for their size.
  EXPECT_THROW(WebImport({640, 360, Fit::crop, 60, 45}), std::invalid_argument);
  EXPECT_THROW(WebImport({9000, 100, Fit::crop, 60}), std::invalid_argument);
  EXPECT_THROW(WebImport({0, 100, Fit::pad, 60}), std::invalid_argument);
  WebImport import({320, 240, Fit::pad, 60});
  // The buffer holds 400 bytes where 20x20 RGBA needs 1600. The refused picture must not count
  // either: finish() below still finds none.
  EXPECT_THROW(import.addRgba(solid(10, 10, 0), 20, 20, 0, 0.1), std::invalid_argument);
  EXPECT_THROW(import.finish(), std::runtime_error) << "no picture, no file";
}

}  // namespace
}  // namespace wtp1::fli
