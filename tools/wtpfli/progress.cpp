/*
 * Redraws a single terminal line in place by starting each drawing with a carriage return and
 * ending it without a newline. The clock for the time left starts when the object is made, and
 * finish() blanks the line only if something was drawn.
 */
#include "wtpfli/progress.hpp"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

namespace wtp1::fli {
namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::string minutesAndSeconds(double seconds) {
  // Rounds to the nearest second: 89.6 becomes 90, shown as 1:30.
  const int whole = static_cast<int>(seconds + 0.5);
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
  return text;
}

}  // namespace

ProgressBar::ProgressBar(std::ostream& terminal, bool shown) : terminal_(terminal), shown_(shown) {}

void ProgressBar::update(int done, int total) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  // The last frame is drawn even within the interval, so the bar ends full.
  if (drawn_ && now - lastDrawn_ < kRedrawEvery && done != total) return;
  lastDrawn_ = now;
  drawn_ = true;
  std::string line = "\r[";
  // 50 of 200 gives 50 * 30 / 200 = 7 marks; the cap keeps the dot count from going negative when
  // done exceeds total.
  const int filled = total > 0 ? std::min(kBarWidth, done * kBarWidth / total) : 0;
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
  line +=
      "] " + std::to_string(done) + " of " + (total > 0 ? std::to_string(total) : "?") + " frames";
  const double elapsed = std::chrono::duration<double>(now - started_).count();
  if (total > 0 && done > 0) {
    // Assumes the average pace so far: 50 of 200 frames in 10 seconds leave 10 * 150 / 50 = 30
    // seconds.
    line += ", " + minutesAndSeconds(elapsed * (total - done) / done) + " left";
  }
  // The trailing blanks cover what a slightly longer previous line left behind.
  terminal_ << line << "   " << std::flush;
}

void ProgressBar::finish() {
  if (!shown_ || !drawn_) return;
  terminal_ << "\r" << std::string(kBarWidth + 40, ' ') << "\r" << std::flush;
}

}  // namespace wtp1::fli
