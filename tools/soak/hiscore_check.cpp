/*
 * Splits the bytes into the fixed number of lines first, then checks that nothing follows, that
 * the lines before the first block are untouched, and that each block of eight is in order. The
 * later checks index the lines directly and so rely on the full count from the first. The first
 * problem ends the check, with the lines read so far left in the verdict.
 */
#include "soak/hiscore_check.hpp"

#include <charconv>

namespace wtp1::soak {

namespace {

constexpr std::string_view kEmptyName{&hiscore::kEmptyName, 1};
constexpr std::size_t kMaxName = 17;
constexpr int kPlaces = 8;

std::string lineProblem(int line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

// One line `"name",seconds` CR LF from the front of `rest`, which it leaves after the line.
std::optional<std::string> readLine(std::string_view& rest, HiscoreLine& out) {
  const std::size_t end = rest.find("\r\n");
  if (end == std::string_view::npos) return "does not end in CR LF";
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end + 2);
  // The shortest possible line is "",0 with four characters.
  if (line.size() < 4 || line.front() != '"') return "does not start with a quote";
  const std::size_t close = line.find('"', 1);
  // The length test comes before the index, so a line that ends with its quote is not read past.
  if (close == std::string_view::npos || close + 1 >= line.size() || line[close + 1] != ',') {
    return "no closing quote and comma after the name";
  }
  out.name = std::string(line.substr(1, close - 1));
  // CR LF pairs were split off already; this finds a lone CR or LF.
  if (out.name.find_first_of("\r\n") != std::string::npos) return "a line break in the name";
  const std::string_view digits = line.substr(close + 2);
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out.seconds);
  // from_chars takes a minus sign for an int, so -0 has to be refused by its first character.
  if (digits.empty() || ec != std::errc{} || ptr != digits.data() + digits.size() ||
      digits.front() == '-' || out.seconds > 32'767) {
    return "'" + std::string(digits) + "' is not a time in seconds";
  }
  return std::nullopt;
}

std::optional<std::string> checkPlace(const HiscoreLine& place) {
  // Zero seconds mark an empty place, and only then is the empty mark a valid name.
  if (place.seconds == 0) {
    if (place.name != kEmptyName) return "an empty place with the name '" + place.name + "'";
    return std::nullopt;
  }
  if (place.name.empty() || place.name.size() > kMaxName) {
    return "the name '" + place.name + "' is empty or longer than 17 characters";
  }
  if (place.name.find(kEmptyName) != std::string::npos) return "the empty mark in a name";
  return std::nullopt;
}

std::optional<std::string> checkBlock(const std::vector<HiscoreLine>& lines, int first) {
  bool emptySeen = false;
  int previous = 0;
  for (int line = first; line < first + kPlaces; ++line) {
    const HiscoreLine& place = lines[static_cast<std::size_t>(line - 1)];
    if (auto problem = checkPlace(place)) return lineProblem(line, *problem);
    if (place.seconds == 0) {
      emptySeen = true;
      continue;
    }
    if (emptySeen) return lineProblem(line, "a taken place after an empty one");
    // Equal times may follow each other: 30, 45, 45, 0 passes, while 45, 30 fails at the second
    // line.
    if (place.seconds < previous) return lineProblem(line, "a faster time below a slower one");
    previous = place.seconds;
  }
  return std::nullopt;
}

}  // namespace

HiscoreVerdict checkHiscoreFile(std::string_view bytes, HiscoreLayout layout) {
  HiscoreVerdict verdict;
  std::string_view rest = bytes;
  for (int line = 1; line <= layout.lines; ++line) {
    HiscoreLine entry;
    if (rest.empty()) {
      verdict.problem = "only " + std::to_string(line - 1) + " lines";
      return verdict;
    }
    if (auto problem = readLine(rest, entry)) {
      verdict.problem = lineProblem(line, *problem);
      return verdict;
    }
    verdict.lines.push_back(std::move(entry));
  }
  if (!rest.empty()) {
    verdict.problem =
        std::to_string(rest.size()) + " bytes after line " + std::to_string(layout.lines);
    return verdict;
  }
  for (int line = 1; line < layout.firstBlockLine; ++line) {
    const HiscoreLine& entry = verdict.lines[static_cast<std::size_t>(line - 1)];
    if (entry.name != kEmptyName || entry.seconds != 0) {
      verdict.problem = lineProblem(line, "a line outside the blocks was changed");
      return verdict;
    }
  }
  // The lines from firstBlockLine on must be a multiple of eight, or checkBlock would index past
  // the end.
  for (int first = layout.firstBlockLine; first <= layout.lines; first += kPlaces) {
    if (auto problem = checkBlock(verdict.lines, first)) {
      verdict.problem = problem;
      return verdict;
    }
  }
  return verdict;
}

}  // namespace wtp1::soak
