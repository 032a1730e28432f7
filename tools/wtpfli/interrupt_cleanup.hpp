#pragma once
// Files that an interrupted command must not leave behind: the temporary files of outputs being
// written are removed when SIGINT, SIGTERM or SIGHUP ends the program. A signal handler can
// reach only what is stored for it beforehand, so the few names live in a fixed table.
#include <signal.h>

#include <filesystem>

namespace wtp1::fli {

// Once, at the start of the program: the handlers remove what is registered, then end the
// program as the signal would have.
void installInterruptCleanup();

// Registers a file for removal on those signals until it is forgotten; -1 when the table is
// full or the name too long (the file is then only removed the normal way).
int removeOnInterrupt(const std::filesystem::path& file);
void forgetOnInterrupt(int slot);

// Holds the three signals back while it lives, so that a file made and then registered cannot be
// interrupted between the two.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t before_{};
};

}  // namespace wtp1::fli
