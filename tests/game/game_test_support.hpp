#pragma once
// A whole game record over a stand-in PC whose drives are folders made for the test, and a
// host that types keys on the virtual clock while the game waits for them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "flow/game.hpp"
#include "hiscore/hiscore_save.hpp"
#include "platform/program_end.hpp"
#include "platform/scancodes.hpp"
#include "support/temp_folder.hpp"

namespace wtp1::test {

namespace fs = std::filesystem;

// Presses and releases keys one after another, a key every two ticks; a step may instead run a
// check at its moment.
class KeyFeeder final : public platform::HostHooks {
 public:
  explicit KeyFeeder(platform::Pc& pc) : pc_(pc) {}

  struct Key {
    std::uint8_t scan;
    bool extended = false;
    bool shift = false;
  };
  void key(Key k) {
    steps_.push_back([this, k] { press(k); });
  }
  void keys(std::initializer_list<Key> ks) {
    for (const Key& k : ks) key(k);
  }
  void check(std::function<void()> f) { steps_.push_back(std::move(f)); }
  // Holds the following steps back until the condition is met.
  void waitFor(std::function<bool()> condition) {
    steps_.push_back([this, condition = std::move(condition)] {
      if (!condition()) blocked_ = true;
    });
  }
  bool done() const { return steps_.empty(); }

  // A step comes only once the screen has been still for a tick: the game waits for a key then.
  void service(platform::PitTime now) override {
    if (pc_.vga.generation() != generation_) {
      generation_ = pc_.vga.generation();
      stillSince_ = now;
    }
    if (now < next_ || now - stillSince_ < platform::kPitPerTick) return;
    next_ = now + platform::kPitPerTick;
    if (held_) {
      pc_.keyboard.release(held_->scan, held_->extended);
      if (held_->shift) pc_.keyboard.release(0x2A, false);
      held_.reset();
      return;
    }
    if (steps_.empty()) return;
    blocked_ = false;
    steps_.front()();
    if (!blocked_) steps_.pop_front();
  }

 private:
  void press(const Key& k) {
    if (k.shift) pc_.keyboard.press(0x2A, false);
    pc_.keyboard.press(k.scan, k.extended);
    held_ = k;
  }

  platform::Pc& pc_;
  std::deque<std::function<void()>> steps_;
  std::optional<Key> held_;
  bool blocked_ = false;
  platform::PitTime next_ = 0;
  std::uint64_t generation_ = 0;
  platform::PitTime stillSince_ = 0;
};

inline constexpr KeyFeeder::Key kEnter{0x1C};
inline constexpr KeyFeeder::Key kEsc{0x01};
inline constexpr KeyFeeder::Key kBackspace{0x0E};
inline constexpr KeyFeeder::Key kDown{0x50, true};
inline constexpr KeyFeeder::Key kUp{0x48, true};
inline constexpr KeyFeeder::Key kPgDn{0x51, true};
inline constexpr KeyFeeder::Key kPgUp{0x49, true};
constexpr KeyFeeder::Key digitKey(int d) {
  return {static_cast<std::uint8_t>(d == 0 ? 0x0B : 0x01 + d)};
}

// The keys that type a text on the US layout.
inline void typeText(KeyFeeder& feeder, std::string_view text) {
  for (const char c : text) {
    const auto key = platform::scanCodeForCharacter(static_cast<std::uint8_t>(c));
    if (key) feeder.key({key->first, false, key->second});
  }
}

class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root_ / "C"); }
  void TearDown() override {
    if (pc_) pc_->machine.setHost(nullptr);
    game_.reset();
    feeder_.reset();
    pc_.reset();
  }

  void file(char drive, const std::string& path) {
    const fs::path p = root_ / std::string(1, drive) / path;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    drives_.insert(drive);
  }

  void start() {
    platform::PcConfig config;
    drives_.insert('C');
    for (const char d : drives_) config.dos.drives[d] = root_ / std::string(1, d);
    config.dos.gameFolder = root_ / "C";
    config.dos.saveFolder = root_ / "save";
    pc_ = std::make_unique<platform::Pc>(clock_, config, audio_);
    game_ = std::make_unique<game::Game>(*pc_, hiscore::SaveHiscores);
    game_->state.startFolder = "C:\\";
    game_->state.soundPort = 544;  // as with a card, so lastSound keeps each effect's number
    feeder_ = std::make_unique<KeyFeeder>(*pc_);
    pc_->machine.setHost(feeder_.get());
    game_->display.SetPlanarMode();
  }

  // A plain picture of one colour with an all-black colour table, of the layout the game reads.
  void blankPicture(const std::string& name) {
    std::vector<char> bmp(1078 + 64000, 0);
    const auto put32 = [&bmp](std::size_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bmp.size()));
    put32(10, 1078);
    put32(14, 40);
    put32(18, 320);
    put32(22, 200);
    bmp[26] = 1;
    bmp[28] = 8;
    put32(46, 256);
    std::ofstream(root_ / "C" / name, std::ios::binary)
        .write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
  }

  std::uint8_t pixel(int x, int y) const {
    return pc_->vga.plane(
        static_cast<std::size_t>(x & 3))[static_cast<std::size_t>(y * 80 + x / 4)];
  }

  test::TempFolder folder_{"wtp1-game", test::TempFolder::Start::Empty};
  const fs::path root_ = folder_.root();
  std::set<char> drives_;
  platform::VirtualClock clock_;
  platform::NullAudioOutput audio_;
  std::unique_ptr<platform::Pc> pc_;
  std::unique_ptr<game::Game> game_;
  std::unique_ptr<KeyFeeder> feeder_;
};

}  // namespace wtp1::test
