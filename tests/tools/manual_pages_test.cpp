// The manual pages keep up with the programs: every option and command that --help names has its
// place in the page, and the page names the programs where the package installs them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>

namespace {

// Runs the command through the shell and collects its standard output only. A failed start returns
// an empty string, just like a command that prints nothing, so callers check for emptiness.
std::string outputOf(const std::string& command) {
  std::string text;
  // The deleter runs only for a non-null pointer, so a failed popen never reaches pclose. The exit
  // status is dropped here.
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return text;
  std::array<char, 4096> buffer{};
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) {
    text.append(buffer.data(), n);
  }
  return text;
}

std::string manualPage(const std::string& name) {
  // A file that cannot be opened reads as an empty string rather than raising an error.
  std::ifstream in(std::string(WTP1_SOURCE_DIR) + "/packaging/" + name + ".in");
  return {std::istreambuf_iterator<char>(in), {}};
}

// The words of a pattern in the text, each once.
std::set<std::string> wordsOf(const std::string& text, const std::regex& pattern) {
  std::set<std::string> words;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    // Group 1 is what gets kept, so each pattern passed in needs a capturing group.
    words.insert((*it)[1].str());
  }
  return words;
}

TEST(ManualPages, NameEveryOptionAndCommandOfTheHelp) {
  const std::regex option("(--[a-z][a-z-]*)");
  struct Case {
    std::string program;
    std::string page;
    std::set<std::string> commands;
  };
  const Case cases[] = {
      {std::string(WTP1_GAME_DIR) + "/wtp1", "wtp1.6", {}},
      {std::string(WTP1_TOOLS_DIR) + "/wtpfli", "wtpfli.1",
       wordsOf(outputOf(std::string(WTP1_TOOLS_DIR) + "/wtpfli --help"),
               std::regex("wtpfli ([a-z]+) "))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const std::string help = outputOf(c.program + " --help");
    const std::string page = manualPage(c.page);
    // A failed ASSERT leaves the whole test, so later cases are not run.
    ASSERT_FALSE(help.empty());
    ASSERT_FALSE(page.empty());
    const std::set<std::string> options = wordsOf(help, option);
    EXPECT_GE(options.size(), 3u) << help;
    for (const std::string& name : options) {
      // The page source writes each hyphen escaped: --help is looked up as \-\-help. The
      // replacement format treats only $ specially, so the backslash stays literal.
      const std::string inRoff = std::regex_replace(name, std::regex("-"), "\\-");
      EXPECT_NE(page.find(inRoff), std::string::npos) << name << " is not in the page";
    }
    for (const std::string& command : c.commands) {
      EXPECT_NE(page.find(".B wtpfli " + command), std::string::npos) << command;
      // The trailing space keeps a command from matching the start of a longer word.
      EXPECT_NE(page.find(".BI " + command + " "), std::string::npos) << command;
    }
  }
}

TEST(ManualPages, NameTheProgramsWhereThePackageInstallsThem) {
  for (const std::string& page : {manualPage("wtp1.6"), manualPage("wtpfli.1")}) {
    EXPECT_EQ(page.find("/usr/bin/"), std::string::npos);
  }
}

TEST(WtpfliHelp, VersionAndEachCommandsHelpAnswerAsTheGameDoes) {
  const std::string tool = std::string(WTP1_TOOLS_DIR) + "/wtpfli";
  EXPECT_EQ(outputOf(tool + " --version"), std::string("wtpfli ") + WTP1_VERSION + "\n");
  for (const std::string command : {"info", "encode", "decode", "import", "export"}) {
    // The shell appends the exit status as the last line, since outputOf does not report it.
    const std::string help = outputOf(tool + " " + command + " --help; echo $?");
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix check.
    EXPECT_EQ(help.rfind("usage: wtpfli " + command, 0), 0u) << help;
    EXPECT_EQ(help.substr(help.size() - 2), "0\n") << help;
  }
}

}  // namespace
