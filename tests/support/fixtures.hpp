#pragma once
// The FLI files made by other programs, read where they lie. A clone without them runs the rest:
// the tests that need them skip, saying what is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace wtp1::test {

inline std::filesystem::path fixtureFliFolder() {
  return std::filesystem::path{WTP1_FIXTURES_DIR} / "fli";
}

inline bool haveFixtures() {
  std::error_code ec;
  return std::filesystem::is_directory(fixtureFliFolder(), ec);
}

inline std::string missingFixtures() {
  return "the FLI files made by other programs are not there: " + fixtureFliFolder().string() +
         " does not exist (the build's WTP1_FIXTURES_DIR names their folder)";
}

}  // namespace wtp1::test

#define WTP1_SKIP_WITHOUT_FIXTURES() \
  if (!::wtp1::test::haveFixtures()) GTEST_SKIP() << ::wtp1::test::missingFixtures()
