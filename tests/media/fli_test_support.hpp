#pragma once
// A small FLI file builder and a stand-in PC with the player on it, for the player's tests.
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.hpp"
#include "engine/take_play_command.hpp"
#include "media/fli_player.hpp"
#include "platform/audio.hpp"
#include "platform/clock.hpp"
#include "platform/pc.hpp"
#include "support/fixtures.hpp"
#include "support/pc_config.hpp"
#include "support/temp_folder.hpp"
#include "support/vga_pixel.hpp"
#include "text/draw_context.hpp"

namespace wtp1::media::flitest {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}
inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A chunk: its 6-byte header (size counts the header) and the data.
inline Bytes chunk(std::uint16_t type, const Bytes& data) {
  Bytes out;
  put32(out, static_cast<std::uint32_t>(data.size() + 6));
  put16(out, type);
  return out + data;
}

inline constexpr std::uint16_t kFrameMagic = 0xF1FA;

// A frame: 16-byte header with the chunk count, then the chunks.
inline Bytes frame(const std::vector<Bytes>& chunks, std::uint16_t magic = kFrameMagic) {
  Bytes body;
  for (const Bytes& c : chunks) body = body + c;
  Bytes out;
  put32(out, static_cast<std::uint32_t>(body.size() + 16));
  put16(out, magic);
  put16(out, static_cast<std::uint16_t>(chunks.size()));
  out.resize(16, 0);
  return out + body;
}

// A file: the 128-byte header, then the frames. frameCount < 0: the number of frames given.
inline Bytes fliFile(const std::vector<Bytes>& frames, int frameCount = -1,
                     std::uint16_t magic = 0xAF11) {
  Bytes body;
  for (const Bytes& f : frames) body = body + f;
  Bytes out;
  put32(out, static_cast<std::uint32_t>(body.size() + 128));
  put16(out, magic);
  put16(out, static_cast<std::uint16_t>(frameCount < 0 ? frames.size() : frameCount));
  put16(out, 320);
  put16(out, 200);
  put16(out, 8);
  out.resize(128, 0);
  return out + body;
}

inline constexpr std::uint16_t kColour = 11, kDelta = 12, kBlack = 13, kByteRun = 15, kCopy = 16;

// Byte-run data that paints the whole picture in one colour: per line 256 + 64 pixels.
inline Bytes byteRunFill(std::uint8_t colour) {
  Bytes out;
  for (int y = 0; y < 200; ++y) out = out + Bytes{2, 0, colour, 64, colour};
  return out;
}

// The picture every pixel of which differs from its neighbours' in both directions.
inline std::uint8_t pattern(int x, int y) {
  return static_cast<std::uint8_t>(x + 7 * y + 1);
}

inline Bytes copyData(std::uint8_t (*pixelAt)(int, int) = pattern) {
  Bytes out;
  out.reserve(64'000);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) out.push_back(pixelAt(x, y));
  }
  return out;
}

// A colour chunk's data that sets all 256 entries.
inline Bytes fullPalette(const display::Palette& palette) {
  Bytes out{1, 0, 0, 0};  // one packet: skip 0, 256 entries
  return out + Bytes(palette.begin(), palette.end());
}

inline std::string animPathOf(std::string_view dosFile, int number) {
  std::string digits = std::to_string(number);
  std::string out{dosFile};
  out.push_back('\0');
  out += std::string(4 - std::min<std::size_t>(4, digits.size()), ' ') + digits;
  return out;
}

inline constexpr std::uint8_t kGuardByte = 0xA5;
inline constexpr std::size_t kGuardBytes = 64;
inline constexpr std::uint8_t kOutsideByte = 0x5A;

// The player on a stand-in PC over virtual time. C: is a throw-away folder, D: the fixtures.
struct PlayerRig {
  PlayerRig() {
    display.SetPlanarMode();
    storage.assign(kWorkBufferBytes + 2 * kGuardBytes, kGuardByte);
  }

  platform::Vga& vga() { return pc.vga; }
  std::span<std::uint8_t> workBuffer() {
    return std::span{storage}.subspan(kGuardBytes, kWorkBufferBytes);
  }
  bool guardsIntact() const {
    const auto intact = [](auto first, auto last) {
      return std::all_of(first, last, [](std::uint8_t b) { return b == kGuardByte; });
    };
    return intact(storage.begin(), storage.begin() + kGuardBytes) &&
           intact(storage.end() - kGuardBytes, storage.end());
  }

  // Writes the file into C:\ and gives its animPath.
  std::string file(std::string_view name, const Bytes& bytes, int number = 1) {
    std::ofstream(folder.root() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return animPathOf("C:\\" + std::string(name), number);
  }

  void play(const std::string& animPath, std::int16_t command = 0) {
    std::int16_t playCommand = command;
    player.PlayFliFrame(playCommand, animPath, workBuffer());
  }
  void start(const std::string& animPath) { play(animPath, engine::play::kStart); }
  // A frame as the main program plays it: the engine takes the command byte first.
  void playAsTheGame(std::int16_t& command, const std::string& animPath) {
    engine::TakePlayCommand(playState, menu, static_cast<std::uint8_t>(command & 0xFF));
    player.PlayFliFrame(command, animPath, workBuffer());
  }

  std::uint8_t pixel(int x, int y) const {
    return test::planarPixel(pc.vga, x, y, display::kWorkPage);
  }
  std::vector<std::uint8_t> workPage() const {
    std::vector<std::uint8_t> out(64'000);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) out[static_cast<std::size_t>(y * 320 + x)] = pixel(x, y);
    }
    return out;
  }
  bool pageIs(std::uint8_t (*pixelAt)(int, int)) const {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (pixel(x, y) != pixelAt(x, y)) return false;
      }
    }
    return true;
  }
  bool pageIsAll(std::uint8_t colour) const {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (pixel(x, y) != colour) return false;
      }
    }
    return true;
  }

  // Marks every byte of the planes outside the work page, to find writes that stray.
  void markOutsideWorkPage() {
    vga().outWord(platform::Vga::kSequencerIndexPort, 0x0F02);
    for (std::size_t a = 0; a < platform::Vga::kPlaneSize; ++a) {
      if (a < display::kWorkPage || a >= display::kWorkPage + 16'000u) {
        vga().writeMemory(static_cast<std::uint16_t>(a), kOutsideByte);
      }
    }
  }
  bool outsideWorkPageIntact() const {
    for (std::size_t p = 0; p < platform::Vga::kPlaneCount; ++p) {
      const auto plane = pc.vga.plane(p);
      for (std::size_t a = 0; a < plane.size(); ++a) {
        const bool outside = a < display::kWorkPage || a >= display::kWorkPage + 16'000u;
        if (outside && plane[a] != kOutsideByte) return false;
      }
    }
    return true;
  }

  platform::PcConfig config() const {
    platform::PcConfig c = test::quietPcConfig(folder.root(), folder.root() / "save");
    if (test::haveFixtures()) c.dos.drives['D'] = test::fixtureFliFolder();
    return c;
  }

  test::TempFolder folder{"wtp1-fli"};
  platform::VirtualClock clock;
  platform::NullAudioOutput audio;
  platform::Pc pc{clock, config(), audio};
  display::Display display{pc.vga, pc.timer()};
  engine::PlayState playState;
  engine::MenuState menu;
  text::DrawContext draw;
  std::vector<std::uint8_t> storage;
  FliPlayer player{pc, display, draw};
};

}  // namespace wtp1::media::flitest
