/*
 * Checks how echoed and echoedPath quote text, escape control bytes and shorten what is too long,
 * stating the full byte count after a cut. The first keeps only the start, the second both ends,
 * and neither may split a UTF-8 letter.
 */
#include "platform/echoed_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace wtp1::platform {
namespace {

TEST(EchoedTextTest, ShortTextIsQuotedAndLongTextCutAtACharacter) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // The two-byte letter fills bytes 40 and 41, so a cut after 40 bytes would halve it; 39 are kept
  // instead.
  const std::string umlautAtCut = std::string(39, 'a') + "\xC3\xBC" + "b";
  for (const Case& c : {
           Case{"plain", "'plain'"},
           Case{"a\x1b[2Jb\x7f", "'a\\x1B[2Jb\\x7F'"},
           Case{std::string(40, '1'), "'" + std::string(40, '1') + "'"},
           Case{std::string(41, '1'), "'" + std::string(40, '1') + "...' (41 bytes)"},
           Case{umlautAtCut, "'" + std::string(39, 'a') + "...' (42 bytes)"},
       }) {
    EXPECT_EQ(echoed(c.text), c.shown) << c.text;
  }
}

TEST(EchoedTextTest, ALongPathKeepsItsHeadAndItsFileName) {
  const std::string head = "/home/spieler/" + std::string(200, 'x');
  const std::string path = head + "/Ferien \xC3\xBC\x1b.webm";
  const std::string shown = echoedPath(path);
  EXPECT_EQ(shown.substr(0, 15), "'/home/spieler/");
  EXPECT_NE(shown.find("/Ferien \xC3\xBC\\x1B.webm' (" + std::to_string(path.size()) + " bytes)"),
            std::string::npos)
      << shown;
  // The 40 spare bytes cover quotes, dots, byte count and the longer escape.
  EXPECT_LT(shown.size(), kEchoedPathHead + kEchoedPathTail + 40);
  EXPECT_EQ(echoedPath("/tmp/a.fli"), "'/tmp/a.fli'");
  // A cut never splits a character.
  std::string many = "/";
  // After the one-byte slash, letters start at odd offsets, so a cut at an even offset would split
  // one.
  for (int i = 0; i < 150; ++i) many += "\xC3\xA4";
  const std::string cut = echoedPath(many);
  for (std::size_t i = 1; i + 1 < cut.size(); ++i) {
    if (cut.compare(i, 3, "...") == 0) {
      EXPECT_NE(static_cast<unsigned char>(cut[i - 1]), 0xC3u) << "head ends inside a letter";
      EXPECT_NE(static_cast<unsigned char>(cut[i + 3]) & 0xC0u, 0x80u) << "tail starts inside one";
      break;
    }
  }
}

}  // namespace
}  // namespace wtp1::platform
