/*
 * Starts the real game as a child process on a generated key and mouse script, then reads back its
 * exit code, text output, hiscore file and screen captures. The script builders return text that
 * is joined in playing order, and the solvers work out their clicks from the same seed that is
 * passed to the game, so both sides see the same shuffle. Captures are read by comparing
 * 8-pixel-wide cells with the game's own font. Runs of one test share its folder, so what an
 * earlier run left stays there until the test removes it.
 */
#include "host/whole_game_support.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "flow/random.hpp"
#include "host/solving_swaps.hpp"
#include "main/shuffle.hpp"
#include "platform/codepage.hpp"
#include "platform/fonts.hpp"
#include "soak/solver.hpp"

namespace wtp1::host {

namespace fs = std::filesystem;

// The variable only has to be set; its value is not looked at.
void WholeGameTest::TearDown() {
  if (std::getenv("WTP1_KEEP_TEST_FILES") != nullptr) folder_.keep();
}

int WholeGameTest::play(const std::string& script, const std::string& options) {
  // The unnamed stream closes at the end of the statement, so the script is completely on disk
  // before the game opens it.
  std::ofstream(dir_ / "script.txt") << script;
  // The options go in unquoted, which lets one string carry several arguments, such as "--no-mouse
  // --lang en".
  const std::string command = std::string(WTP1_GAME_DIR) + "/wtp1 --headless --seed " +
                              std::to_string(kSeed) + " " + options + " --script " +
                              (dir_ / "script.txt").string() + " --capture " +
                              (dir_ / "caps").string() + " --save-dir " + save().string() + " > " +
                              (dir_ / "out.txt").string() + " 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t WholeGameTest::start(const std::string& script, const std::string& name) {
  const fs::path scriptFile = dir_ / (name + ".txt");
  std::ofstream(scriptFile) << script;
  const std::string executable = std::string(WTP1_GAME_DIR) + "/wtp1";
  std::vector<std::string> args = {
      executable,   "--headless",        "--seed",    std::to_string(kSeed),
      "--script",   scriptFile.string(), "--capture", (dir_ / (name + "-caps")).string(),
      "--save-dir", save().string()};
  // These pointers lead into the strings of args, so args must stay alive and unchanged until the
  // spawn call; the list has to end with a null pointer.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = (dir_ / (name + ".out")).string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Order matters: descriptor 1 is opened on the file first, then 2 is made a copy of it, so both
  // streams share one file and one write position.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  // The error comes back as the return value, not through errno.
  const int error = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

int WholeGameTest::finish(pid_t game) {
  int status = 0;
  // The test for a negative id must come first: waitpid takes -1 as "any child" and could collect
  // another game's exit status.
  if (game < 0 || ::waitpid(game, &status, 0) != game) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> WholeGameTest::hiscoreLines() const {
  // A missing file gives an empty list rather than an error, which is why tests check for 176
  // lines before indexing.
  std::ifstream in(save() / "hitliste.dat", std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string WholeGameTest::output() const {
  return readText(dir_ / "out.txt");
}

bool WholeGameTest::captured(const std::string& name) const {
  return fs::exists(dir_ / "caps" / (name + ".png"));
}

test::IndexedPng WholeGameTest::capture(const std::string& name) const {
  return test::readIndexedPng(dir_ / "caps" / (name + ".png"));
}

std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Looks before checking the time, so even a wait of zero tests once. Only the file's existence is
// checked, not that it is completely written.
bool appears(const fs::path& file, std::chrono::milliseconds within) {
  const auto end = std::chrono::steady_clock::now() + within;
  while (!fs::exists(file)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void writeText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string hiscoreFile(const std::map<int, std::pair<std::string, int>>& places,
                        const char* lineEnd) {
  std::string text;
  for (int line = 1; line <= 176; ++line) {
    const auto place = places.find(line);
    if (place == places.end()) {
      text += "\"\xFB\",0";
    } else {
      text += "\"" + place->second.first + "\"," + std::to_string(place->second.second);
    }
    text += lineEnd;
  }
  return text;
}

std::string toSelection() {
  return "wait 200\nkey B\nwait 40\n";
}

std::string toSetUpPage() {
  return "wait 200\nkey B\nwait 30\nkey P\nwait 3\nkey 1\nwait 3\nkey Enter\nwait 30\n";
}

std::string nineAndStart() {
  return "key Enter\nwait 3\nkey Enter\nwait 3\nkey Down\nwait 3\nkey Down\nwait 3\nkey Down\n"
         "wait 3\nkey Enter\nwait 10\n";
}

std::string toA9Game() {
  return toSetUpPage() + nineAndStart();
}

// The extra Up, Enter and Down come before the keys shared with toA9Game() and are the only
// difference between the two.
std::string toB9Game() {
  return toSetUpPage() + "key Up\nwait 3\nkey Enter\nwait 3\nkey Down\nwait 3\n" + nineAndStart();
}

std::string enterNameAndLeave(const std::string& name) {
  return "wait 20\nkey Enter\nwait 60\ntype " + name +
         "\nwait 3\nkey Enter\nwait 30\nkey Space\nwait 60\nkey Esc\nwait 200\n";
}

std::string keys(const std::string& key, int times) {
  std::string script;
  for (int i = 0; i < times; ++i) script += "key " + key + "\nwait 2\n";
  return script;
}

// Aims at the middle of a slot in the 3 by 3 grid, slots 0 to 8 row by row. Slot 5 is column 2,
// row 1: x = 4 + 208 + 52 = 264, y = 10 + 60 + 30 = 100.
std::string clickSlot(int slot) {
  const int x = 4 + (slot % 3) * 104 + 52;
  const int y = 10 + (slot / 3) * 60 + 30;
  return "mouse " + std::to_string(x) + " " + std::to_string(y) + "\nwait 1\nclick left\nwait 2\n";
}

std::string solveVariantA() {
  std::string script;
  for (const test::SlotSwap& swap : test::SolvingSwaps(kSeed, 9)) {
    script += clickSlot(swap.first) + clickSlot(swap.second);
  }
  return script;
}

// Variant B carries one tile from neighbour to neighbour: the soak's solver finds the moves of
// the first tile that can put everything home.
std::string solveVariantB() {
  // Repeats the game's shuffle from the same seed; a different seed or piece count here would give
  // moves for another board.
  game::Random random(kSeed);
  std::array<std::int16_t, game::kMaxPieces> shuffled{};
  game::ShuffleTiles(9, shuffled, random);
  const std::vector<int> board(shuffled.begin(), shuffled.begin() + 9);
  const soak::GridShape grid{3, 3};
  for (int slot = 0; slot < 9; ++slot) {
    const std::vector<int> moves = soak::carryMoves(grid, board, slot);
    // No moves means this tile cannot be used, so the next slot is tried. If none works, the
    // result is an empty string, which callers must check for.
    if (moves.empty()) continue;
    std::string script = clickSlot(slot);
    for (const int to : moves) script += clickSlot(to);
    return script;
  }
  return {};
}

namespace {

// A few stray pixels of the same colour in the picture behind transparent text still read.
constexpr int kMostMismatchedPixels = 6;

struct Cell {
  int x;
  int y;
  int rows;
};

// Builds each row of the cell as a bit mask, sets it against the glyph's row and counts the
// differing bits over all rows.
int mismatchedPixels(const test::IndexedPng& p, Cell cell,
                     std::initializer_list<std::uint8_t> colours, std::uint8_t glyph) {
  const auto bitmap = platform::glyphRows(glyph, cell.rows);
  int mismatched = 0;
  for (int row = 0; row < cell.rows; ++row) {
    unsigned lit = 0;
    for (int column = 0; column < 8; ++column) {
      const int px = cell.x + column;
      const int py = cell.y + row;
      // Pixels beyond the picture's right or bottom edge count as unlit.
      if (px >= p.width || py >= p.height) continue;
      const std::uint8_t pixel = p.at(px, py);
      if (std::find(colours.begin(), colours.end(), pixel) != colours.end()) {
        // The leftmost pixel is the highest bit: column 0 gives 0x80, column 7 gives 0x01.
        lit |= 0x80u >> column;
      }
    }
    mismatched += std::popcount(lit ^ bitmap[static_cast<std::size_t>(row)]);
  }
  return mismatched;
}

// Printable characters first, so a blank cell reads as a space and not as a blank symbol.
std::uint8_t bestGlyph(const test::IndexedPng& p, Cell cell,
                       std::initializer_list<std::uint8_t> colours, bool& close) {
  // Above the largest possible count, 16 rows of 8 pixels = 128, so the first glyph tried always
  // replaces it.
  int best = 1000;
  std::uint8_t choice = '?';
  for (int offset = 0; offset < 256; ++offset) {
    // Starts at the space (32) and wraps round: offset 223 is glyph 255, offset 224 is glyph 0.
    const auto glyph = static_cast<std::uint8_t>((' ' + offset) % 256);
    const int mismatched = mismatchedPixels(p, cell, colours, glyph);
    // Strictly less, so on a tie the glyph tried earlier stays.
    if (mismatched < best) {
      best = mismatched;
      choice = glyph;
    }
  }
  close = best <= kMostMismatchedPixels;
  return choice;
}

}  // namespace

std::string screenText(const test::IndexedPng& p, int x, int y, int count,
                       std::initializer_list<std::uint8_t> colours, int rows) {
  std::string cp437;
  for (int i = 0; i < count; ++i) {
    bool close = false;
    const std::uint8_t glyph = bestGlyph(p, {x + 8 * i, y, rows}, colours, close);
    cp437 += close ? static_cast<char>(glyph) : '?';
  }
  // Converted only once all cells are read: a character may take several bytes in UTF-8, so the
  // result can be longer than count.
  return platform::utf8FromCp437(cp437);
}

std::uint8_t menuColour(const test::IndexedPng& p) {
  return p.at(8, 46);
}

// The item's length in bytes is used as the number of cells, so it must consist of ASCII
// characters.
bool selectionHighlights(const test::IndexedPng& p, int x, const std::string& item) {
  return screenText(p, x, 179, static_cast<int>(item.size()), {250}) == item;
}

// Takes the colour from one pixel of the top edge and expects it along rows 165 and 184. The sides
// lie one pixel further out, at x 259 and 308, and are sampled at one height only.
bool statusBoxDrawn(const test::IndexedPng& p) {
  const std::uint8_t c = p.at(260, 165);
  for (int x = 260; x <= 307; ++x) {
    if (p.at(x, 165) != c || p.at(x, 184) != c) return false;
  }
  return p.at(259, 175) == c && p.at(308, 175) == c;
}

// The digits are looked for in the box's own edge colour, so the result only means something when
// the box is drawn.
std::string clockShown(const test::IndexedPng& p) {
  return screenText(p, 264, 167, 5, {p.at(260, 165)});
}

}  // namespace wtp1::host
