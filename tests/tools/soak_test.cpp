// The soak's own judgement: its solver must finish games by the game's own swap rules, and its
// check of the hiscore files must take what the game writes and nothing damaged. A short soak
// shows that its player reaches the put-down of variant B.
#include "soak/soak.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <numeric>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/compositor.hpp"
#include "flow/grids.hpp"
#include "flow/random.hpp"
#include "hiscore_table/hiscore_file.hpp"
#include "main/shuffle.hpp"
#include "soak/command_line.hpp"
#include "soak/hiscore_check.hpp"
#include "soak/soak_fault.hpp"
#include "soak/solver.hpp"
#include "support/temp_folder.hpp"

namespace wtp1::soak {
namespace {

// One game as the tests play it: the solver reads it through board() and framed(), its answer goes
// back in through click(), and the engine's rules then work on perm and play. The solver thus
// never touches the state itself, and a move counts only if the game accepts it.
struct Puzzle {
  engine::GridLayout grid;
  GridShape shape;
  engine::TilePermutation perm{};
  engine::PlayState play;

  // Only the first slotCount() entries belong to this grid. The permutation has a fixed size, and
  // its tail must not reach the solver as tiles.
  std::vector<int> board() const {
    std::vector<int> b;
    for (int i = 0; i < grid.slotCount(); ++i) b.push_back(perm[static_cast<std::size_t>(i)]);
    return b;
  }
  // Turns the engine's kNoSlot marker into an empty optional, so the solver can tell "no tile
  // framed" from slot 0.
  std::optional<int> framed() const {
    if (play.selectedSlot == engine::kNoSlot) return std::nullopt;
    return play.selectedSlot;
  }
  engine::SelectionResult click(bool variantB, int slot) {
    return engine::SelectSlot(play, variantB, grid, perm, slot);
  }
};

// Deals a new game the way the game does it. The grid index counts from 1 and kGrids from 0, so
// index 1 reads kGrids[0]; an index of 0 would read outside the table. The same seed deals the
// same board again, so a failure can be repeated from the grid and seed it prints.
Puzzle shuffled(std::int16_t gridIndex, std::uint32_t seed) {
  const game::Grid& g = game::kGrids[static_cast<std::size_t>(gridIndex - 1)];
  Puzzle out{engine::gridLayout(gridIndex), {g.columns, g.rows}, {}, {}};
  game::Random random(seed);
  std::array<std::int16_t, game::kMaxPieces> perm{};
  game::ShuffleTiles(g.pieces, perm, random);
  std::copy(perm.begin(), perm.end(), out.perm.begin());
  engine::resetForNewGame(out.play);
  return out;
}

TEST(SoakSolverTest, VariantAFinishesEveryGridByTheGamesRules) {
  for (std::int16_t gridIndex = 1; gridIndex <= 11; ++gridIndex) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      Puzzle game = shuffled(gridIndex, seed);
      // The order is set after the reset, so this board is solved while its end flag is not yet
      // raised: the solver has to bring the game to its end by clicks even with nothing to sort.
      if (seed == 1) std::iota(game.perm.begin(), game.perm.end(), 0);  // in order from the start
      const int slots = game.grid.slotCount();
      int clicks = 0;
      // Putting n tiles in order takes at most n - 1 swaps of two clicks each, so 9 slots need no
      // more than 16 clicks; the loop allows 23 there. The limit keeps a solver that goes round in
      // circles from hanging the test.
      while (game.play.endFlag != 1 && clicks <= 2 * slots + 4) {
        game.click(false, nextClickVariantA(game.board(), game.framed()));
        ++clicks;
      }
      EXPECT_EQ(game.play.endFlag, 1) << "grid " << gridIndex << " seed " << seed;
      EXPECT_TRUE(engine::IsSolved(game.grid, game.perm));
    }
  }
}

TEST(SoakSolverTest, VariantBCarriesATileToTheEndOnEveryGrid) {
  for (std::int16_t gridIndex = 1; gridIndex <= 11; ++gridIndex) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
      const Puzzle start = shuffled(gridIndex, seed);
      int carriable = 0;
      for (int slot = 0; slot < start.grid.slotCount(); ++slot) {
        // A tile that the solver calls hopeless must also get no route, or the two functions would
        // disagree.
        if (!solvableCarrying(start.shape, start.board(), slot)) {
          EXPECT_TRUE(carryMoves(start.shape, start.board(), slot).empty());
          continue;
        }
        // The count goes up before the limit is tested, and the loop goes on after three tiles, so
        // the later hopeless slots still get their check above.
        if (++carriable > 3) continue;  // three tiles of each board are enough
        Puzzle game = start;
        const std::vector<int> moves = carryMoves(game.shape, game.board(), slot);
        if (moves.empty()) continue;  // nothing to do: already in order
        // The first click only frames the tile. From then on each click names the slot it moves
        // to, and the tile stays framed.
        ASSERT_EQ(game.click(true, slot), engine::SelectionResult::framed);
        for (const int to : moves) {
          // An assertion, not an expectation: after one refused move the tile is not where the
          // rest of the route takes it to be.
          ASSERT_EQ(game.click(true, to), engine::SelectionResult::swapped)
              << "grid " << gridIndex << " seed " << seed << ": a move to a non-neighbour";
        }
        EXPECT_EQ(game.play.endFlag, 1) << "grid " << gridIndex << " seed " << seed;
        EXPECT_TRUE(engine::IsSolved(game.grid, game.perm));
      }
      // Without this a solver that called each tile hopeless would pass, since the loop would have
      // skipped them all.
      EXPECT_GT(carriable, 0) << "grid " << gridIndex << " seed " << seed;
    }
  }
}

// Every 3x3 board that carrying a tile from neighbour to neighbour can reach from the solved one.
std::unordered_set<std::uint64_t> reachableCarrying(int tile) {
  using Board = std::array<int, 9>;
  // Four bits a cell, enough for tiles 0 to 8; nine cells take 36 of the 64 bits. The solved board
  // becomes 0x012345678.
  const auto pack = [](const Board& b) {
    std::uint64_t code = 0;
    for (const int t : b) code = code * 16 + static_cast<std::uint64_t>(t);
    return code;
  };
  Board solved{};
  std::iota(solved.begin(), solved.end(), 0);
  // A breadth-first search from the solved board. A carrying move is undone by the opposite one,
  // so the boards reached from here are also those that can be finished.
  std::unordered_set<std::uint64_t> seen{pack(solved)};
  std::deque<Board> queue{solved};
  while (!queue.empty()) {
    const Board b = queue.front();
    queue.pop_front();
    const int at = static_cast<int>(std::find(b.begin(), b.end(), tile) - b.begin());
    // Up and down are kept on the board by the range check below, but a step sideways could slip
    // into the next row: from slot 2, at + 1 is slot 3. Such a step becomes -1 and is dropped.
    // From slot 0 only 3 and 1 remain.
    for (const int to : {at - 3, at + 3, at % 3 > 0 ? at - 1 : -1, at % 3 < 2 ? at + 1 : -1}) {
      if (to < 0 || to > 8) continue;
      Board next = b;
      std::swap(next[static_cast<std::size_t>(at)], next[static_cast<std::size_t>(to)]);
      // A board is queued only the first time it is seen; that is what ends the search.
      if (seen.insert(pack(next)).second) queue.push_back(next);
    }
  }
  return seen;
}

// Each move is one swap and one step of the carried tile, so a board can be finished only if its
// permutation is odd or even as the tile's distance from home is. The search needs no such rule
// and so judges it independently. Tiles 0, 4 and 7 live in a corner, the centre and an edge.
TEST(SoakSolverTest, TheParityRuleTellsExactlyWhichTilesCanFinishAThreeByThree) {
  for (const int tile : {0, 4, 7}) {
    const std::unordered_set<std::uint64_t> reachable = reachableCarrying(tile);
    std::array<int, 9> board{};
    // next_permutation runs through the whole set only when it starts from the sorted board.
    std::iota(board.begin(), board.end(), 0);
    std::uint64_t checked = 0;
    do {
      // In a do-while, continue goes to the condition, so the board still advances. 3741 boards
      // are compared for each tile.
      if (++checked % 97 != 0) continue;  // a spread of boards, not all 362880
      // The same packing as in reachableCarrying; the two must stay alike, or no board would be
      // found in the set.
      std::uint64_t code = 0;
      for (const int t : board) code = code * 16 + static_cast<std::uint64_t>(t);
      const int slot =
          static_cast<int>(std::find(board.begin(), board.end(), tile) - board.begin());
      EXPECT_EQ(solvableCarrying({3, 3}, board, slot), reachable.count(code) == 1);
    } while (std::next_permutation(board.begin(), board.end()));
  }
}

// An empty place is the name 0xFB with time 0, the same pair the table below is filled with.
std::string emptyLines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "\"\xFB\",0\r\n";
  return text;
}

// The main file with the first block (lines 9..16) as given and every other line empty.
std::string withFirstBlock(const std::string& block, int linesInBlock) {
  // linesInBlock must be the number of lines in the block, so that the file keeps 176: two lines
  // give 8 + 2 + 166. Otherwise the line count would be refused and the damage under test never
  // reached.
  return emptyLines(8) + block + emptyLines(176 - 8 - linesInBlock);
}

TEST(SoakHiscoreCheckTest, TakesWhatTheGameWritesAndFindsEveryDamage) {
  hiscore::HiscoreTable table;
  for (auto& e : table) e = {"\xFB", 0};
  // Entry n becomes line n, because entry 0 is left out of what is written. Entry 9 is therefore
  // the first place of the first block, and the equal time after it shows that a tie is in order.
  table[9] = {"Bea", 12};
  table[10] = {"\x84rger, viel", 12};      // an umlaut and a comma in the name
  table[11] = {"Siebzehn Zeichen!", 300};  // the longest name the entry takes
  // With eight lines to a block, 97 = 9 + 11 * 8 opens a block of its own; lower down it would be
  // a taken place after an empty one.
  table[97] = {"B", 1};
  const std::string written = hiscore::formatRecords(std::span(table).subspan(1, 176));
  EXPECT_FALSE(checkHiscoreFile(written, kMainFile).problem)
      << *checkHiscoreFile(written, kMainFile).problem;
  EXPECT_FALSE(checkHiscoreFile(emptyLines(8), kExtraFile).problem);

  // Each case breaks one rule and keeps the others, so a check that lost that rule would let it
  // pass. The LF case, for one, still has its 176 lines.
  struct Case {
    const char* what;
    std::string bytes;
    HiscoreLayout layout;
  };
  const std::vector<Case> damaged = {
      {"a line short", emptyLines(175), kMainFile},
      {"a line too many", emptyLines(177), kMainFile},
      {"LF without CR", emptyLines(175) + "\"\xFB\",0\n", kMainFile},
      {"cut in the last line", emptyLines(175) + "\"\xFB\",", kMainFile},
      {"nine lines in the extra file", emptyLines(9), kExtraFile},
      {"no quotes", withFirstBlock("Bea,12\r\n", 1), kMainFile},
      {"no time", withFirstBlock("\"Bea\",\r\n", 1), kMainFile},
      {"a negative time", withFirstBlock("\"Bea\",-12\r\n", 1), kMainFile},
      {"a time past 16 bits", withFirstBlock("\"Bea\",40000\r\n", 1), kMainFile},
      {"a name on an empty place", withFirstBlock("\"Bea\",0\r\n", 1), kMainFile},
      {"a name of 18 characters", withFirstBlock("\"ABCDEFGHIJKLMNOPQR\",5\r\n", 1), kMainFile},
      {"a taken place after an empty one", withFirstBlock("\"\xFB\",0\r\n\"Bea\",5\r\n", 2),
       kMainFile},
      {"a faster time below a slower one", withFirstBlock("\"A\",9\r\n\"B\",5\r\n", 2), kMainFile},
      {"a line before the blocks", "\"Bea\",5\r\n" + emptyLines(175), kMainFile},
  };
  for (const Case& c : damaged) {
    EXPECT_TRUE(checkHiscoreFile(c.bytes, c.layout).problem) << c.what;
  }
}

TEST(SoakCommandLineTest, ABadArgumentIsOneLineThatSaysWhatIsWrong) {
  struct Case {
    std::vector<std::string_view> args;
    const char* reason;
  };
  // "nan" is here because it is neither above 0 nor at or below it, so a test for "<= 0" would let
  // it through. The last case names the same drive in both cases of the letter, with folders that
  // exist, so only the repetition is left to refuse.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus' (see --help)"},
      {{"--seed"}, "--seed needs a value"},
      {{"--seed", "12abc"}, "--seed wants a whole number"},
      {{"--seed", "-1"}, "--seed wants a whole number"},
      {{"--seed", "1", "--seed", "2"}, "--seed is given twice"},
      {{"--hours", "0"}, "--hours wants a number above 0"},
      {{"--hours", "nan"}, "--hours wants a number above 0"},
      {{"--variant", "b"}, "--variant wants A or B"},
      {{"--game-dir", "/no/such/folder"}, "--game-dir wants a folder that exists"},
      {{"--save-dir", ""}, "not an empty name"},
      {{"--drive", "D=/no/such/folder"}, "does not exist"},
      {{"--drive", "D=/tmp", "--drive", "d=/"}, "--drive D= is given twice"},
  };
  for (const Case& c : cases) {
    const auto parsed = parseCommandLine(c.args, "/tmp");
    // Null when the line was accepted; the assertion has to come before the pointer is used.
    const auto* problem = std::get_if<std::string>(&parsed);
    ASSERT_NE(problem, nullptr) << c.reason;
    EXPECT_NE(problem->find(c.reason), std::string::npos) << *problem;
    EXPECT_EQ(problem->find('\n'), std::string::npos) << *problem;
  }
}

TEST(SoakCommandLineTest, EveryOptionIsTaken) {
  const std::vector<std::string_view> args = {
      "--seed",     "7",      "--hours", "0.5",    "--variant", "B",   "--game-dir", "/",
      "--save-dir", "/tmp/s", "--drive", "D=/tmp", "--drive",   "F=/", "--keep",     "--log"};
  const auto parsed = parseCommandLine(args, "/tmp");
  // The message is built only when the assertion fails, which is when the variant does hold the
  // text.
  ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << std::get<std::string>(parsed);
  const CommandLine& line = std::get<CommandLine>(parsed);
  EXPECT_EQ(line.settings.seed, 7u);
  EXPECT_EQ(line.settings.hours, 0.5);
  EXPECT_EQ(line.settings.variant, 1);
  EXPECT_EQ(line.settings.gameFolder, "/");
  EXPECT_EQ(line.saveFolder, "/tmp/s");
  EXPECT_EQ(line.settings.drives.size(), 2u);
  EXPECT_TRUE(line.keep && line.log && !line.help);
  // With no options the second argument of parseCommandLine serves as the game folder.
  EXPECT_TRUE(std::get<CommandLine>(parseCommandLine({}, "/tmp")).settings.gameFolder == "/tmp");
}

// Six virtual minutes of the real game, every game in variant B: the player's put-downs by
// Backspace and by the right button both let carried tiles go, the watch sees each one, and the
// soak's checks of tiles, clock, screens and hiscore files find nothing.
TEST(SoakRunTest, VariantBPutDownsByBothWaysLetCarriedTilesGo) {
  const std::filesystem::path gameFolder = WTP1_GAME_DIR;
  if (!std::filesystem::is_directory(gameFolder / "ANIM")) {
    GTEST_SKIP() << "no animations in " << gameFolder << ": the game folder is not built";
  }
  const test::TempFolder folder("wtp1-soak-test");
  SoakSettings settings;
  settings.seed = 1;
  // A tenth of an hour is the six minutes of game time.
  settings.hours = 0.1;
  settings.gameFolder = gameFolder;
  settings.saveFolder = folder.path("save");
  settings.variant = 1;
  SoakProgress progress;
  SoakReport report;
  // A fault found by the soak arrives as an exception; caught here, it is reported with the
  // progress, which tells how far the run had come.
  try {
    report = runSoak(settings, progress);
  } catch (const SoakFault& fault) {
    FAIL() << fault.message << "\n  " << describe(progress);
  }
  EXPECT_EQ(report.games.startedVariantB, report.games.started);
  EXPECT_GT(report.games.solvedVariantB, 0);
  const PutDownTally& player = report.putDowns;
  // The number tried is printed to tell a player that never put a tile down from one whose
  // put-downs had no effect.
  EXPECT_GT(player.backspace.letGo, 0) << player.backspace.tried << " tried";
  EXPECT_GT(player.rightButton.letGo, 0) << player.rightButton.tried << " tried";
  EXPECT_GE(report.games.putDowns, player.backspace.letGo + player.rightButton.letGo);
}

}  // namespace
}  // namespace wtp1::soak
