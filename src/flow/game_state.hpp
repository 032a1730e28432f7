#pragma once
// The program-wide state through which the procedures of the game exchange values.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/flow_word.hpp"
#include "media/work_buffer.hpp"

namespace wtp1::game {

// The flow word `command`'s values.
namespace cmd = engine::cmd;

namespace menu {
inline constexpr std::int16_t Title = 0;
inline constexpr std::int16_t Preview = 1;
inline constexpr std::int16_t Puzzle = 2;
inline constexpr std::int16_t Help = 3;
inline constexpr std::int16_t Search = 4;
inline constexpr std::int16_t Escape = 5;
}  // namespace menu

inline constexpr std::size_t kMaxPieces = 48;
inline constexpr std::size_t kFolderStackSize = 11;

struct GameState {
  // Game flow.
  std::string startFolder;
  std::int16_t menuItem = menu::Preview;
  std::string animPath;
  std::int16_t command = 0;
  std::int16_t playCommand = 0;
  std::int16_t pageFlag = 0;
  std::int16_t gridIndex = 1;
  std::array<std::int16_t, kMaxPieces> tilePerm{};
  std::int16_t endStatus = 1;
  std::vector<std::uint8_t> workBuffer = std::vector<std::uint8_t>(media::kWorkBufferBytes);

  // Selection list.
  std::string animFolder;
  std::string animMask;
  std::int16_t animCount = 0;
  std::string typedNumber;
  std::int16_t markedNumber = 0;
  std::int16_t listNext = 1;
  std::array<std::string, 31> pageNames;  // 1..30: the names of the page on screen
  std::int16_t pageFirst = 1;             // the number of the page's first entry
  bool listExhausted = false;             // the page on screen ended the list

  // The font of the text printed next.
  std::int16_t textFont = 1;

  // Folder search.
  std::string scratchText;
  std::int16_t searchDrive = 'Z';
  std::int16_t searchDepth = 0;
  std::string resumeName;
  std::array<std::string, kFolderStackSize> folderStack;

  // Evaluation of a solved game.
  std::int16_t gameSeconds = 0;
  std::int16_t hiscoreBase = 0;
  std::int16_t hiscoreNewPlace = 0;

  // Sound.
  std::int16_t soundPort = 255;
  std::int16_t lastSound = 0;
};

}  // namespace wtp1::game
