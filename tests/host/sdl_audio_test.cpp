/*
 * Checks that the SDL output draws samples from the source it is given, leaves a replaced source
 * alone, and tolerates source changes when no device opened. Both tests choose the driver through
 * the environment before building the output. The source then counts bytes on the device's thread
 * while the test thread waits for that count to grow.
 */
#include "desktop/sdl_audio.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace wtp1::host {
namespace {

// Sets SDL's audio driver for the test's span and puts back what was there.
class AudioDriverScope {
 public:
  explicit AudioDriverScope(const char* driver) {
    // Copied into a string because the following setenv may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv("SDL_AUDIODRIVER")) saved_ = old;
    ::setenv("SDL_AUDIODRIVER", driver, 1);
  }
  ~AudioDriverScope() {
    if (saved_) {
      ::setenv("SDL_AUDIODRIVER", saved_->c_str(), 1);
    } else {
      ::unsetenv("SDL_AUDIODRIVER");
    }
  }
  AudioDriverScope(const AudioDriverScope&) = delete;
  AudioDriverScope& operator=(const AudioDriverScope&) = delete;

 private:
  // Empty means the variable was unset, so the destructor removes it instead of setting it.
  std::optional<std::string> saved_;
};

bool sdlHasAudioDriver(std::string_view name) {
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
    if (name == SDL_GetAudioDriver(i)) return true;
  }
  return false;
}

// Tells the test when the device has asked it for samples.
class SignallingSource final : public platform::AudioSource {
 public:
  void render(std::span<std::uint8_t> out) override {
    std::ranges::fill(out, platform::kSilence);
    if (detached) lateCall = true;
    const std::lock_guard lock(mutex_);
    pulled_ += out.size();
    called_.notify_all();
  }
  // Generous: a loaded machine may take long to start the device's thread.
  bool waitForSamples(std::size_t n) {
    std::unique_lock lock(mutex_);
    // The total is cumulative, so samples pulled before the wait began count too; false means the
    // time ran out.
    return called_.wait_for(lock, std::chrono::seconds(20), [&] { return pulled_ >= n; });
  }
  std::atomic<bool> detached = false;
  std::atomic<bool> lateCall = false;

 private:
  std::mutex mutex_;
  std::condition_variable called_;
  std::size_t pulled_ = 0;
};

TEST(SdlAudioTest, TheDeviceThreadPullsFromTheSourceUntilItIsSwapped) {
  if (!sdlHasAudioDriver("dummy")) GTEST_SKIP() << "this SDL has no dummy audio driver";
  const AudioDriverScope driver("dummy");
  SdlAudioOutput audio;
  ASSERT_TRUE(audio.isOpen()) << SDL_GetError();

  SignallingSource first;
  audio.setSource(&first);
  EXPECT_TRUE(first.waitForSamples(2048)) << "no samples asked for";

  SignallingSource second;
  audio.setSource(&second);
  // Set only after setSource returns, so a render overlapping the swap is not counted as late.
  first.detached = true;  // from here on the device must not touch `first`
  EXPECT_TRUE(second.waitForSamples(2048));
  EXPECT_FALSE(first.lateCall) << "the old source was called after the swap";
  // Locals die in reverse order, both sources before the output, so the output must drop its
  // pointer first.
  audio.setSource(nullptr);
}

TEST(SdlAudioTest, WithoutADeviceTheOutputStaysClosedAndHarmless) {
  const AudioDriverScope driver("no-such-driver");
  SdlAudioOutput audio;
  EXPECT_FALSE(audio.isOpen());
  SignallingSource source;
  audio.setSource(&source);
  audio.setSource(nullptr);
}

}  // namespace
}  // namespace wtp1::host
