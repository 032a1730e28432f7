/*
 * Gets a phrase as samples by running the synthesizer as a child process. speak has it write a
 * scratch WAV, waits for its end, decodes the file and deletes it.
 */
#include "wavgen/speech.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <vector>

extern char** environ;

namespace wtp1::wavgen {

namespace {

namespace fs = std::filesystem;

// Takes the strings by value because argv needs writable characters that outlive the spawn call.
// No shell is involved, so spaces in the phrase or path need no quoting.
bool runToEnd(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // A signal can interrupt the wait; that is no failure, so it waits again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::uint8_t> readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::optional<PcmSound> speak(const std::string& program, const Speech& speech, int wordsPerMinute,
                              const fs::path& workFolder) {
  // The process id keeps simultaneous runs in one folder from overwriting each other's file.
  const fs::path scratch = workFolder / ("speech-" + std::to_string(::getpid()) + ".wav");
  const bool ran = runToEnd({program, "-v", std::string(speech.voice), "-s",
                             std::to_string(wordsPerMinute), "-p", std::to_string(speech.pitch),
                             "-w", scratch.string(), std::string(speech.text)});
  std::optional<PcmSound> sound;
  if (ran) sound = decodePcmWav(readAll(scratch));
  std::error_code ec;
  // Done after failures too; ec keeps a missing file from throwing.
  fs::remove(scratch, ec);
  return sound;
}

}  // namespace wtp1::wavgen
