#pragma once
// What a hiscore file must look like whenever it is on disk: `lines` lines of a quoted name, a
// comma and the seconds, CR LF; the places of every block of eight ordered by time, the empty
// ones last.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hiscore_table/hiscore_file.hpp"

namespace wtp1::soak {

struct HiscoreLayout {
  int lines;
  int firstBlockLine;  // lines before it belong to no block and stay empty
};

inline constexpr HiscoreLayout kMainFile{hiscore::kStoredEntries, 9};
inline constexpr HiscoreLayout kExtraFile{hiscore::kExtraEntries, 1};

struct HiscoreLine {
  std::string name;
  int seconds = 0;
};

// The lines of a valid file, or what is wrong with it (naming the line).
struct HiscoreVerdict {
  std::vector<HiscoreLine> lines;
  std::optional<std::string> problem;
};

HiscoreVerdict checkHiscoreFile(std::string_view bytes, HiscoreLayout layout);

}  // namespace wtp1::soak
