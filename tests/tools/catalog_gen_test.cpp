// The catalogs' generator refuses what would show German where the player chose English: a
// message without its text, a fuzzy one, a file whose messages differ from the first's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace wtp1::tools {
namespace {

namespace fs = std::filesystem;

// The entry with the empty msgid is the PO header, which names the charset; the blank line at its
// end keeps it apart from the first message of a case.
const char* const kHeader =
    "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";

// The texts become l0.po, l1.po and so on, each passed as name=path, and the tool's complaints
// land in err.txt for the caller to read.
int generate(const fs::path& dir, const std::vector<std::string>& poTexts) {
  std::string command =
      std::string(WTP1_TOOLS_DIR) + "/catalog_gen --out " + (dir / "out.hpp").string();
  for (std::size_t i = 0; i < poTexts.size(); ++i) {
    const fs::path po = dir / ("l" + std::to_string(i) + ".po");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool runs.
    std::ofstream(po) << kHeader << poTexts[i];
    command += " l" + std::to_string(i) + "=" + po.string();
  }
  command += " 2>" + (dir / "err.txt").string();
  return WEXITSTATUS(std::system(command.c_str()));
}

TEST(CatalogGenTest, AMessageWithoutItsTextFailsTheBuild) {
  const test::TempFolder dir("catalog-gen");
  // The c is written \x63 because a hex escape takes in every hex digit after it: \xBC followed by
  // a plain c would be one escape too large for a char.
  const std::string good = "#. field: 40 px\nmsgid \"Zur\xC3\xBC\x63k\"\nmsgstr \"Back\"\n";
  struct Case {
    const char* what;
    std::vector<std::string> files;
    const char* reason;  // empty: accepted
  } const cases[] = {
      {"complete", {good}, ""},
      {"an empty text", {"#. field: 40 px\nmsgid \"Zur\"\nmsgstr \"\"\n"}, "has no text"},
      {"fuzzy", {"#. field: 40 px\n#, fuzzy\nmsgid \"Zur\"\nmsgstr \"Back\"\n"}, "is fuzzy"},
      {"no field", {"msgid \"Zur\"\nmsgstr \"Back\"\n"}, "no field"},
      {"twice", {good + "\n" + good}, "twice"},
      {"a language short of a message",
       {good + "\n#. field: 8 px\nmsgid \"A\"\nmsgstr \"B\"\n", good},
       "not the same messages"},
      {"plural forms",
       {"#. field: 8 px\nmsgid \"A\"\nmsgid_plural \"As\"\nmsgstr[0] \"B\"\n"},
       "plurals"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int code = generate(dir.root(), c.files);
    std::stringstream err;
    err << std::ifstream(dir.root() / "err.txt").rdbuf();
    if (*c.reason == '\0') {
      EXPECT_EQ(code, 0) << err.str();
      std::stringstream out;
      out << std::ifstream(dir.root() / "out.hpp").rdbuf();
      EXPECT_NE(out.str().find("{\"Zur\xC3\xBC\x63k\",\n     {\"Back\", }"), std::string::npos)
          << out.str();
      continue;
    }
    // A tool that could not be started gives the shell's 127, so asking for exactly 1 tells a
    // refusal from a missing program.
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.str().find(c.reason), std::string::npos) << err.str();
  }
}

}  // namespace
}  // namespace wtp1::tools
