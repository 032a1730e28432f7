/*
 * Paints the puzzle menu by writing VGA memory directly, with four pixels to a byte address and
 * one plane for each of them. Menu texts are first built as byte strings in which some small
 * values are layout commands; drawMenuText then walks them and draws the other bytes as glyphs.
 * The picture copy reads one plane at a time, while the drum moves four pixels at once through the
 * latches. Both change VGA registers that later drawing shares, and both leave the four planes
 * writable on return.
 */
#include "engine/puzzle_menu_screen.hpp"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/display.hpp"

namespace wtp1::engine::menu_screen {

namespace {

using platform::Vga;

constexpr int kRowBytes = 80;
constexpr std::size_t kPageBytes = 16'000;

// Menu text format bytes.
constexpr std::uint8_t kNextLine = 0;  // 20 rows lower
constexpr std::uint8_t kTextEnd = 1;
constexpr std::uint8_t kSkipLine = 3;  // 40 rows below the current line start
constexpr std::uint8_t kIndent = 5;    // 16 pixels right
constexpr int kLineSpacing = 20;
constexpr int kIndentPixels = 16;

// The separator goes in front of an item, so nothing follows the last one but kTextEnd, which
// stops drawMenuText. A byte 0, 1, 3 or 5 inside an item acts as a format byte and is not drawn.
std::vector<std::uint8_t> menuBytes(
    std::initializer_list<std::pair<std::string_view, std::string>> items) {
  std::vector<std::uint8_t> bytes;
  for (const auto& [lead, item] : items) {
    if (!bytes.empty()) bytes.push_back(kNextLine);
    bytes.insert(bytes.end(), lead.begin(), lead.end());
    bytes.insert(bytes.end(), item.begin(), item.end());
  }
  bytes.push_back(kTextEnd);
  return bytes;
}

constexpr std::string_view kIndented = "\x05";
// The triangle (character 16) points at the item the drum stops on.
constexpr std::string_view kMarked = "\x10 ";

std::vector<std::uint8_t> drumMenu(const text::Catalog& catalog, int page) {
  if (page == 2) {
    // The indent and the triangle with its blank are both 16 pixels wide, so the names start at
    // 192 + 16 = 208, the left edge of the drum band. The triangle at x = 192 lies outside the
    // band and stays put while the names turn.
    return menuBytes({{kIndented, catalog.text("WTP beenden")},
                      {kMarked, catalog.text("Zurück")},
                      {kIndented, catalog.text("Neues Puzzle")}});
  }
  return menuBytes({{kIndented, catalog.text("WTP beenden")},
                    {kMarked, catalog.text("Neues Puzzle")},
                    {kIndented, catalog.text("Einstellung")}});
}

// The counts' three lines follow the first item after a skipped line.
std::vector<std::uint8_t> setUpMenu(const text::Catalog& catalog) {
  // The second line starts at 22 + 20 = 42 and its \x03 adds 40, which puts the first counts at y
  // = 82, the text row of item 4. Rows 42 and 62 stay free for the variant lines that
  // DrawSettingsState draws.
  return menuBytes({{" ", catalog.text("WTP beenden")},
                    {"\x03  9 12 16 18", ""},
                    {" 20 24 30 32", ""},
                    {" 36 40 48", ""},
                    {" ", catalog.text("Spielbeginn")},
                    {" ", catalog.text("Neues Puzzle")}});
}

std::vector<std::uint8_t> engineText(const std::string& text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(kTextEnd);
  return bytes;
}

constexpr int kDrumMenuY = 84;
constexpr int kSetUpMenuY = 22;

constexpr int kHeadingX = 16;
constexpr int kHeadingY = 22;
constexpr int kHeadingNameX = 104;
constexpr int kContainsX = 24;

constexpr int kDrumNameY = 54;
constexpr int kDrumTailX = 256;

// nameRecord: up to 9 characters of the folder end and file name, the extension from index 9,
// then the NUL, the 4-column number and two zero bytes before the '!'.
constexpr std::size_t kNameScanStart = 8;
constexpr std::size_t kDotIndex = 9;
constexpr std::size_t kTailStart = 13;
constexpr std::size_t kTailEnd = 20;

struct Frame {
  int x, y;
  std::uint8_t groups, height;
};
constexpr Frame kPictureFrame{8, 46, 41, 102};
constexpr Frame kSetUpColumn{180, 12, 32, 168};
constexpr Frame kDrumColumn{180, 46, 32, 102};

// Cleared when only the item column goes: x 180..315, y 46..151.
constexpr int kColumnClearX = 180;
constexpr int kColumnClearGroups = 34;
constexpr int kColumnClearTop = 46;
constexpr int kColumnClearRows = 106;

constexpr std::uint8_t kItemBoxGroups = 28;
constexpr int kItemCount = 8;

std::uint16_t at(int x, int y) {
  return text::byteOffset(x, y);
}

void setMapMask(Vga& vga, std::uint8_t planes) {
  vga.outWord(Vga::kSequencerIndexPort, static_cast<std::uint16_t>(planes << 8 | Vga::kMapMask));
}

void setReadMap(Vga& vga, std::uint8_t plane) {
  vga.outWord(Vga::kGraphicsIndexPort,
              static_cast<std::uint16_t>(plane << 8 | Vga::kReadMapSelect));
}

void setWriteMode(Vga& vga, std::uint8_t modeRegister) {
  vga.outWord(Vga::kGraphicsIndexPort,
              static_cast<std::uint16_t>(modeRegister << 8 | Vga::kGraphicsMode));
}

void drawFrame(text::TextRenderer& text, const Frame& f) {
  text.DrawDoubleFrame(at(f.x, f.y), f.groups, f.height);
}

void drawMenuText(text::TextRenderer& text, std::span<const std::uint8_t> menu, int firstLineY) {
  int lineY = firstLineY;
  int x = kTextX;
  for (const std::uint8_t c : menu) {
    switch (c) {
      case kTextEnd:
        return;
      case kNextLine:
        lineY += kLineSpacing;
        x = kTextX;
        break;
      case kSkipLine:
        lineY += 2 * kLineSpacing;
        x = kTextX;
        break;
      case kIndent:
        x += kIndentPixels;
        break;
      default:
        text.DrawGlyph(c, at(x, lineY));
        x += 8;
    }
  }
}

// The file name: behind the last backslash before the dot, up to the dot.
std::span<const std::uint8_t> fileName(const media::NameRecord& record) {
  std::size_t start = 0;
  // Looks at indexes 8 down to 0; without a backslash the name starts at 0. In "ANIM\BALL.FLI" the
  // backslash is at 4 and the dot at 9, so bytes 5 to 8, "BALL", are returned. A backslash at 8
  // gives an empty name.
  for (std::size_t i = kNameScanStart + 1; i-- > 0;) {
    if (record[i] == '\\') {
      start = i + 1;
      break;
    }
  }
  std::size_t end = start;
  while (end < kDotIndex && record[end] != '.') ++end;
  return std::span<const std::uint8_t>(record).subspan(start, end - start);
}

void drawDrumPageTexts(EngineContext& engine, std::span<const std::uint8_t> menu) {
  const auto record = std::span<const std::uint8_t>(engine.nameRecord);
  DrawBytes(engine.text, fileName(engine.nameRecord), kTextX, kDrumNameY);
  DrawBytes(engine.text, record.subspan(kTailStart, kTailEnd - kTailStart), kDrumTailX, kDrumNameY);
  drawMenuText(engine.text, menu, kDrumMenuY);
}

void drawSetUpPageTexts(EngineContext& engine) {
  engine.text.DrawEngineString(engineText(engine.catalog.text("Das Puzzle")), 0,
                               at(kHeadingX, kHeadingY));
  engine.text.DrawEngineString(engineText(engine.catalog.text("enthält    Teile.")), 0,
                               at(kContainsX, kCountY));
  DrawBytes(engine.text, fileName(engine.nameRecord), kHeadingNameX, kHeadingY);
  drawMenuText(engine.text, setUpMenu(engine.catalog), kSetUpMenuY);
}

// Latched copy of one band row: 24 groups, all four planes per byte moved.
void copyBandRow(Vga& vga, int fromRow, int toRow) {
  const auto from = at(kBandX, fromRow);
  const auto to = at(kBandX, toRow);
  for (int g = 0; g < kBandGroups; ++g) {
    // The read is made for its side effect, filling the four plane latches. In write mode 1 the
    // write stores those latches and ignores the 0, so TurnDrum must have set that mode and
    // enabled the four planes.
    vga.readMemory(static_cast<std::uint16_t>(from + g));
    vga.writeMemory(static_cast<std::uint16_t>(to + g), 0);
  }
}

// Rows 84 and 85 are parked in 144 and 145, and the loop brings them in again at 142 and 143. It
// must run upward in row number, so that a row is read before it is replaced. Row 146 then
// overwrites the parking rows and has to hold plain background.
void turnForward(Vga& vga) {
  constexpr int bottom = kBandTop + kBandRows;  // first row below the band: the store
  copyBandRow(vga, kBandTop, bottom);
  copyBandRow(vga, kBandTop + 1, bottom + 1);
  for (int row = kBandTop; row < bottom; ++row) copyBandRow(vga, row + 2, row);
  copyBandRow(vga, bottom + 2, bottom);
  copyBandRow(vga, bottom + 2, bottom + 1);
}

// Here rows 142 and 143 are parked above the band, in 82 and 83, and the loop runs from the bottom
// row to the top for the same reason. Row 81 supplies the background that wipes the parking rows.
void turnBack(Vga& vga) {
  constexpr int bottom = kBandTop + kBandRows;
  copyBandRow(vga, bottom - 2, kBandTop - 2);
  copyBandRow(vga, bottom - 1, kBandTop - 1);
  for (int row = bottom - 1; row >= kBandTop; --row) copyBandRow(vga, row - 2, row);
  copyBandRow(vga, kBandTop - 3, kBandTop - 2);
  copyBandRow(vga, kBandTop - 3, kBandTop - 1);
}

}  // namespace

void ClearForPage(Vga& vga, bool keepPictureWindow) {
  setMapMask(vga, 0x0F);
  if (!keepPictureWindow) {
    // With four planes enabled one zero byte clears four pixels, so 16,000 writes cover 320 x 200.
    for (std::size_t i = 0; i < kPageBytes; ++i) {
      vga.writeMemory(static_cast<std::uint16_t>(display::kPage0 + i), 0);
    }
    return;
  }
  for (int row = kColumnClearTop; row < kColumnClearTop + kColumnClearRows; ++row) {
    const auto start = at(kColumnClearX, row);
    for (int g = 0; g < kColumnClearGroups; ++g) {
      vga.writeMemory(static_cast<std::uint16_t>(start + g), 0);
    }
  }
}

void DrawFrames(text::TextRenderer& text, std::uint8_t page) {
  drawFrame(text, kPictureFrame);
  drawFrame(text, page == 3 ? kSetUpColumn : kDrumColumn);
}

void DrawPageTexts(EngineContext& engine, std::uint8_t page) {
  if (page == 3) {
    drawSetUpPageTexts(engine);
    return;
  }
  drawDrumPageTexts(engine, drumMenu(engine.catalog, page));
}

void CopyHalfSizePicture(Vga& vga) {
  // Even picture columns come from frame plane 0, odd ones from plane 2; within a source plane
  // the destination plane alternates between two.
  for (const std::uint8_t source : {std::uint8_t{0}, std::uint8_t{2}}) {
    setReadMap(vga, source);
    for (int half = 0; half < 2; ++half) {
      const int plane = source / 2 + 2 * half;  // destination plane = picture column mod 4
      setMapMask(vga, static_cast<std::uint8_t>(1 << plane));
      for (int y = 0; y < kPictureHeight; ++y) {
        // Picture column X comes from frame pixel 2X. For X = 7 that is pixel 14, in plane 2 of
        // byte 3, reached with half = 1 and group = 1, and it goes to plane 3 of group 1. The
        // destination plane is X mod 4 only because kPictureX is a multiple of 4.
        const int from = display::kWorkPage + 2 * y * kRowBytes + half;
        const int to = (kPictureY + y) * kRowBytes + kPictureX / 4;
        for (int group = 0; group < kPictureWidth / 4; ++group) {
          const std::uint8_t colour = vga.readMemory(static_cast<std::uint16_t>(from + 2 * group));
          vga.writeMemory(static_cast<std::uint16_t>(to + group), colour);
        }
      }
    }
  }
  setReadMap(vga, 0);
  setMapMask(vga, 0x0F);
}

void TurnDrum(Vga& vga, DrumTurn turn) {
  // The register is read first because only its low two bits select the write mode; the others
  // must keep their values. Ten calls move the drum by one item of 20 rows.
  const std::uint8_t mode = vga.graphics(Vga::kGraphicsMode);
  setMapMask(vga, 0x0F);
  setWriteMode(vga, static_cast<std::uint8_t>((mode & ~0x03) | 0x01));
  if (turn == DrumTurn::forward) {
    turnForward(vga);
  } else {
    turnBack(vga);
  }
  // If write mode 1 stayed on, later writes would store old latch contents in place of their data.
  setWriteMode(vga, mode);
}

void DrawItemBox(text::TextRenderer& text, int item) {
  if (item < 1 || item > kItemCount) return;
  text.DrawOutlineBox(at(kItemBoxX, itemTextY(item) - 2), kItemBoxGroups);
}

void DrawBytes(text::TextRenderer& text, std::span<const std::uint8_t> bytes, int x, int y) {
  for (const std::uint8_t c : bytes) {
    text.DrawGlyph(c, at(x, y));
    x += 8;
  }
}

}  // namespace wtp1::engine::menu_screen
