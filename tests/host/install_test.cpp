// The install, staged into a temporary folder and moved away from where it was staged: the staged
// game runs to its title screen without the build folder, the desktop's files pass their
// validators, and the Debian package holds what the install lays out.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/whole_game_support.hpp"
#include "support/temp_folder.hpp"

namespace wtp1::host {
namespace {

namespace fs = std::filesystem;

const fs::path kBuildFolder = fs::path(WTP1_GAME_DIR).parent_path();
const std::string kAppId = "org.wtp1.wtp1";

struct CommandResult {
  int exitCode;
  std::string output;
};

// The command's exit code and what it printed; paths in it are temporary folders without blanks.
CommandResult run(const std::string& command, const fs::path& outputFile) {
  const int status = std::system((command + " > " + outputFile.string() + " 2>&1").c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(outputFile)};
}

std::set<std::string> filesUnder(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

class InstallTest : public ::testing::Test {
 protected:
  // One staged install for all cases: staging it takes longer than any one check.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<test::TempFolder>("wtp1-install");
    const fs::path stage = folder_->root() / "stage";
    staging_ = run("DESTDIR=" + stage.string() + " " + WTP1_CMAKE + " --install " +
                       kBuildFolder.string() + " --prefix /usr --strip",
                   folder_->root() / "install.txt");
    // Elsewhere than it was staged for, as a user unpacks a copy into a folder of their own.
    fs::create_directories(folder_->root() / "moved");
    if (staging_.exitCode == 0) fs::rename(stage / "usr", installed());
  }
  static void TearDownTestSuite() { folder_.reset(); }
  void SetUp() override { ASSERT_EQ(staging_.exitCode, 0) << staging_.output; }

  static fs::path root() { return folder_->root(); }
  static fs::path installed() { return folder_->root() / "moved" / "wtp1-copy"; }

  inline static std::unique_ptr<test::TempFolder> folder_;
  inline static CommandResult staging_{};
};

TEST_F(InstallTest, TheStagedGameRunsToItsTitleScreenWithoutTheBuildFolder) {
  const fs::path dir = root() / "title";
  fs::create_directories(dir / "home");
  std::ofstream(dir / "script.txt") << "wait 200\nsnap title\n";
  // A bare environment and another current folder: nothing may lead back to the build.
  const CommandResult game =
      run("cd " + dir.string() + " && env -i PATH=/usr/bin:/bin HOME=" + (dir / "home").string() +
              " " + (installed() / "bin/wtp1").string() +
              " --headless --script script.txt --capture caps --save-dir save",
          dir / "out.txt");
  ASSERT_EQ(game.exitCode, 0) << game.output;
  // The title is reached only when the game found its files and, by the executable shown in
  // its folder, took that folder for its own (else it searches the drives and gives up).
  const test::IndexedPng title = test::readIndexedPng(dir / "caps/title.png");
  EXPECT_EQ(screenText(title, 160, 165, 5, {241}), "eginn");
}

TEST_F(InstallTest, TheInstalledProgramsNameNoFolderOfTheBuild) {
  for (const char* program : {"bin/wtp1", "bin/wtpfli"}) {
    std::ifstream in(installed() / program, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(bytes.empty()) << program;
    EXPECT_EQ(bytes.find(kBuildFolder.string()), std::string::npos) << program;
  }
}

TEST_F(InstallTest, TheStandInInTheGameFolderStartsTheInstalledGame) {
  const CommandResult version =
      run((installed() / "share/wtp1/wtp1").string() + " --version", root() / "launcher.txt");
  EXPECT_EQ(version.exitCode, 0) << version.output;
  EXPECT_EQ(version.output, std::string("wtp1 ") + WTP1_VERSION + "\n");
}

TEST_F(InstallTest, TheDesktopEntryAndTheMetadataPassTheirValidators) {
  // The validators' words are matched below, whatever language the tests' locale asks for.
  const std::string kInEnglish = "LC_ALL=C LANGUAGE= ";
  const fs::path entry = installed() / "share/applications" / (kAppId + ".desktop");
  const CommandResult desktop =
      run(kInEnglish + "desktop-file-validate " + entry.string(), root() / "desktop.txt");
  EXPECT_EQ(desktop.exitCode, 0) << desktop.output;
  EXPECT_EQ(desktop.output, "") << "hints count as faults too";

  const fs::path metainfo = installed() / "share/metainfo" / (kAppId + ".metainfo.xml");
  // With the network checks: an address the project does not have (a home page, screenshots
  // there) is a warning wherever the validator looks it up.
  const CommandResult appstream =
      run(kInEnglish + "appstreamcli validate --pedantic " + metainfo.string(), root() / "as.txt");
  EXPECT_EQ(appstream.exitCode, 0) << appstream.output;
  // Infos and pedantic notes do not fail the validator; they are faults here all the same.
  EXPECT_NE(appstream.output.find("Validation was successful."), std::string::npos)
      << appstream.output;
  EXPECT_EQ(appstream.output.find(": "), std::string::npos) << appstream.output;
}

// The width and height from a PNG's header, or zero when the file is no PNG.
std::pair<std::uint32_t, std::uint32_t> pngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> head(24);
  in.read(reinterpret_cast<char*>(head.data()), 24);
  const std::vector<unsigned char> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!in || !std::equal(signature.begin(), signature.end(), head.begin())) return {0, 0};
  const auto word = [&head](std::size_t at) {
    return std::uint32_t{head[at]} << 24 | std::uint32_t{head[at + 1]} << 16 |
           std::uint32_t{head[at + 2]} << 8 | head[at + 3];
  };
  return {word(16), word(20)};
}

TEST_F(InstallTest, EveryIconIsAPngOfTheSizeItsFolderNames) {
  for (const std::uint32_t size : {48u, 128u, 256u}) {
    const std::string side = std::to_string(size);
    const fs::path icon =
        installed() / "share/icons/hicolor" / (side + "x" + side) / "apps" / (kAppId + ".png");
    EXPECT_EQ(pngSize(icon), std::make_pair(size, size)) << icon;
  }
}

// Debian keeps the binaries of a games package in /usr/games; everything else is where the
// install put it.
std::set<std::string> expectedPackageFiles(const std::set<std::string>& installedFiles) {
  std::set<std::string> files;
  for (const std::string& file : installedFiles) {
    const bool program = file.starts_with("bin/");
    files.insert("./usr/" + (program ? "games/" + file.substr(4) : file));
  }
  return files;
}

std::set<std::string> packageFiles(const std::string& listing) {
  std::set<std::string> files;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t at = line.find(" ./");
    if (line.starts_with("d") || at == std::string::npos) continue;
    files.insert(line.substr(at + 1));
  }
  return files;
}

TEST_F(InstallTest, ThePackageHoldsTheInstallUnderUsrInSectionGames) {
  const fs::path out = root() / "package";
  const CommandResult cpack = run(std::string(WTP1_CPACK) + " -G DEB -B " + out.string() +
                                      " --config " + (kBuildFolder / "CPackConfig.cmake").string(),
                                  root() / "cpack.txt");
  ASSERT_EQ(cpack.exitCode, 0) << cpack.output;
  std::vector<fs::path> debs;
  for (const auto& entry : fs::directory_iterator(out)) {
    if (entry.path().extension() == ".deb") debs.push_back(entry.path());
  }
  ASSERT_EQ(debs.size(), 1u) << cpack.output;
  const fs::path& deb = debs.front();
  EXPECT_TRUE(deb.filename().string().starts_with(std::string("wtp1_") + WTP1_VERSION + "_"))
      << deb;

  const CommandResult contents =
      run("dpkg-deb --contents " + deb.string(), root() / "contents.txt");
  ASSERT_EQ(contents.exitCode, 0) << contents.output;
  EXPECT_EQ(packageFiles(contents.output), expectedPackageFiles(filesUnder(installed())));

  const CommandResult section =
      run("dpkg-deb --field " + deb.string() + " Section", root() / "f.txt");
  EXPECT_EQ(section.output, "games\n");
  const CommandResult depends =
      run("dpkg-deb --field " + deb.string() + " Depends", root() / "d.txt");
  EXPECT_NE(depends.output.find("libsdl2-2.0-0"), std::string::npos) << depends.output;

  // Its errors are faults; warnings and infos are left to the packager to weigh.
  const CommandResult lintian =
      run("lintian --fail-on error --display-info " + deb.string(), root() / "lintian.txt");
  EXPECT_EQ(lintian.exitCode, 0) << lintian.output;
  // Built as the distribution builds its packages.
  EXPECT_EQ(lintian.output.find("hardening-no-"), std::string::npos) << lintian.output;
}

}  // namespace
}  // namespace wtp1::host
