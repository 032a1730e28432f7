/*
 * Plays solved games through the result evaluation with scripted keys and checks the high score
 * table afterwards. A test sets up a block of eight ranks and a clock time, queues the typed name
 * and lets the evaluation run to its end; the other tests call name entry, the text helpers or the
 * list screen directly. Entry 0 of the table belongs to no block: it holds the latest player's
 * name and time.
 */
#include "hiscore/evaluation.hpp"

#include "game_test_support.hpp"
#include "hiscore/hiscore_screen.hpp"

namespace wtp1::hiscore {
namespace {

using test::kEnter;

class EvaluationTest : public test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    blankPicture("kaktus.bmp");
    blankPicture("knopf.bmp");
    start();
    // Each entry starts as an empty one, a single marker character with time 0; entry 0 is then
    // set apart, so that no earlier name is offered.
    for (auto& e : game_->hiscores) e = {std::string(1, kEmptyName), 0};
    game_->hiscores[0] = {"", 0};
    game_->state.gridIndex = 1;  // variant A, 3x3: entries 9..16
  }
  // Fills the block from rank 1 down and names each entry after its time, so that P50 can be
  // followed when it moves. More than eight times would run past entry 16 and out of the block.
  void block(std::initializer_list<int> times) {
    int i = 9;
    for (const int t : times)
      game_->hiscores[static_cast<std::size_t>(i++)] = {"P" + std::to_string(t),
                                                        static_cast<std::int16_t>(t)};
  }
  // Splits the seconds into the two clock fields: 75 becomes 1 minute and 15 seconds.
  void solvedIn(int seconds) {
    game_->play.clockMinutes = static_cast<std::uint8_t>(seconds / 60);
    game_->play.clockSeconds = static_cast<std::uint8_t>(seconds % 60);
  }
  // Types the name, Enter, then any key on the final list.
  void evaluate(std::string_view name) {
    test::typeText(*feeder_, name);
    feeder_->key(kEnter);
    feeder_->key(test::kBackspace);
    hiscore::EvaluateResult(*game_);
  }
  std::vector<int> times() const {
    std::vector<int> out;
    for (int i = 9; i <= 16; ++i)
      out.push_back(game_->hiscores[static_cast<std::size_t>(i)].seconds);
    return out;
  }
};

TEST_F(EvaluationTest, TheFirstResultTakesRankOne) {
  solvedIn(75);
  evaluate("anna");
  EXPECT_EQ(game_->hiscores[9], (HiscoreEntry{"anna", 75}));
  // The place is an index into the whole table, not a rank: rank 1 of this block is entry 9.
  EXPECT_EQ(game_->state.hiscoreNewPlace, 9);
  EXPECT_EQ(game_->hiscores[0], (HiscoreEntry{"anna", 75}));
}

TEST_F(EvaluationTest, AnEqualTimeGoesAboveAndTheRestMoveDown) {
  block({40, 50, 60});
  solvedIn(50);
  evaluate("neu");
  // The new 50 takes entry 10 and pushes P50 to 11 and P60 to 12.
  EXPECT_EQ(times(), (std::vector<int>{40, 50, 50, 60, 0, 0, 0, 0}));
  EXPECT_EQ(game_->hiscores[10].name, "neu");
  EXPECT_EQ(game_->hiscores[11].name, "P50");
}

TEST_F(EvaluationTest, RankEightIsTakenByAnEqualTimeButNotByASlowerOne) {
  block({30, 40, 50, 60, 70, 80, 90, 100});
  solvedIn(100);
  evaluate("gleich");
  EXPECT_EQ(game_->hiscores[16].name, "gleich");
  EXPECT_EQ(game_->state.hiscoreNewPlace, 16);
  // Builds on the list left by the first evaluation, whose rank 8 now holds 100 seconds.
  solvedIn(101);
  evaluate("langsam");
  // Place 0 means that the result did not get into the list.
  EXPECT_EQ(game_->state.hiscoreNewPlace, 0);
  EXPECT_EQ(game_->hiscores[16].name, "gleich");
  EXPECT_EQ(game_->hiscores[0], (HiscoreEntry{"langsam", 101})) << "the name is kept anyway";
  EXPECT_EQ(game_->state.lastSound, 11) << "the sound of a time too slow for the list";
}

TEST_F(EvaluationTest, AGameSolvedWithinItsFirstSecondCountsOneSecondAndKeepsTheOrder) {
  block({40, 50});
  solvedIn(0);
  evaluate("flink");
  EXPECT_EQ(game_->hiscores[9], (HiscoreEntry{"flink", 1}));
  // Time 0 marks an empty entry, so a first result stored as 0 would look like a free rank. Stored
  // as 1 it stays on top, and 60 goes behind 50.
  solvedIn(60);
  evaluate("danach");
  EXPECT_EQ(times(), (std::vector<int>{1, 40, 50, 60, 0, 0, 0, 0}));
}

TEST_F(EvaluationTest, VariantBOfFortyEightPiecesHasABlockOfItsOwn) {
  game_->menu.puzzleVariant = 1;
  game_->state.gridIndex = 11;
  solvedIn(300);
  evaluate("b");
  // The base is the entry before rank 1, so a base of 176 puts the first result into entry 177.
  EXPECT_EQ(game_->state.hiscoreBase, 176);
  EXPECT_EQ(game_->hiscores[177], (HiscoreEntry{"b", 300}));
}

TEST_F(EvaluationTest, NameEntryTakesSeventeenCharactersAndRefusesWhatTheFileCannotHold) {
  struct Case {
    std::string typed;
    std::string name;
  };
  // Of the 20 letters the first 17 are kept, up to q. A leading space and the quotation mark are
  // dropped, while a space inside the name stays.
  for (const Case& c : {Case{"abcdefghijklmnopqrst", "abcdefghijklmnopq"}, Case{" x\"y", "xy"},
                        Case{"a b", "a b"}}) {
    test::typeText(*feeder_, c.typed);
    feeder_->key(test::kDown);  // an arrow types nothing
    feeder_->key(kEnter);
    EXPECT_EQ(EnterPlayerName(*game_), c.name) << c.typed;
  }
}

TEST_F(EvaluationTest, EnterOnAnEmptyNameTakesTheNameTypedLast) {
  feeder_->key(kEnter);  // nothing typed yet in this run: nothing happens
  test::typeText(*feeder_, "lea");
  feeder_->key(kEnter);
  EXPECT_EQ(EnterPlayerName(*game_), "lea");
  // The name typed last is taken from entry 0. It is filled in by hand here, because
  // EnterPlayerName is called without the evaluation around it.
  game_->hiscores[0].name = "lea";
  feeder_->key(kEnter);
  EXPECT_EQ(EnterPlayerName(*game_), "lea");
}

TEST_F(EvaluationTest, TimesAndShortfallsReadAsOnTheScreen) {
  for (const auto& [t, text] : std::vector<std::pair<int, std::string>>{
           {59, "00:59"}, {60, "01:00"}, {75, "01:15"}, {5939, "98:59"}, {0, "00:00"}}) {
    EXPECT_EQ(clockText(static_cast<std::int16_t>(t)), text);
  }
  const text::Catalog german(platform::Language::german);
  EXPECT_EQ(shortfallText(german, 45), "Leider wieder 45 Sek. zu langsam!");
  // Up to 120 the shortfall is given in seconds; from 121 on it is given in whole minutes, rounded
  // down, so 179 still reads as 2.
  EXPECT_EQ(shortfallText(german, 120), "Leider wieder 120 Sek. zu langsam!");
  EXPECT_EQ(shortfallText(german, 121), "Leider wieder 2 Minuten zu langsam!");
  EXPECT_EQ(shortfallText(german, 179), "Leider wieder 2 Minuten zu langsam!");
  const text::Catalog english(platform::Language::english);
  EXPECT_EQ(shortfallText(english, 45), "Sorry, 45 sec. too slow again!");
  EXPECT_EQ(shortfallText(english, 179), "Sorry, 2 minutes too slow again!");
}

TEST_F(EvaluationTest, AnEmptyBlockShowsAStaircaseOfHearts) {
  game_->state.hiscoreBase = 8;
  ShowHiscores(*game_, kModeNamePrompt);
  for (int r = 1; r <= 8; ++r) {
    // Each rank stands 12 pixels further right and 16 lower than the one before, so rank 8 is at
    // (156, 147).
    const int x = 72 + 12 * (r - 1);
    const int y = 35 + 16 * (r - 1);
    // One pixel of the expected colour anywhere in the 8 by 16 cell is enough: 252 for ranks 1 to
    // 5 and 244 for ranks 6 to 8.
    bool heart = false;
    for (int dx = 0; dx < 8; ++dx)
      for (int dy = 0; dy < 16; ++dy)
        heart = heart || pixel(x + dx, y + dy) == (r <= 5 ? 252 : 244);
    EXPECT_TRUE(heart) << "rank " << r;
  }
}

}  // namespace
}  // namespace wtp1::hiscore
