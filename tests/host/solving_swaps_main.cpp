// Prints the slot pairs that solve a variant A game started with --seed SEED, one pair a line,
// for the test that plays the game in the real window.
#include <charconv>
#include <cstdio>
#include <string_view>

#include "host/solving_swaps.hpp"

namespace {

template <typename T>
bool parse(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t seed = 0;
  std::int16_t pieces = 0;
  if (argc != 3 || !parse(argv[1], seed) || !parse(argv[2], pieces) || pieces < 1 ||
      pieces > static_cast<std::int16_t>(wtp1::game::kMaxPieces)) {
    std::fprintf(stderr, "usage: solving_swaps SEED PIECES (1 to %zu)\n", wtp1::game::kMaxPieces);
    return 2;
  }
  for (const auto& swap : wtp1::test::SolvingSwaps(seed, pieces)) {
    std::printf("%d %d\n", swap.first, swap.second);
  }
  return 0;
}
