/*
 * Keeps a fixed table of file names that a signal handler can unlink before the process ends.
 * Ordinary code copies a name into a free slot first and sets its flag last, while the handler
 * reads flagged slots only. The index given out on registering is what later frees the slot.
 */
#include "wtpfli/interrupt_cleanup.hpp"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

namespace wtp1::fli {
namespace {

constexpr std::size_t kSlots = 8;
constexpr std::size_t kNameBytes = 4096;

struct Slot {
  std::atomic<bool> used{false};
  std::array<char, kNameBytes> name{};
};

// The signal handler's only way to the names: no allocation, no locks.
std::array<Slot, kSlots> g_slots;

// The signal is blocked while its handler runs, so the raised one waits until the return and then
// ends the process by the default action.
extern "C" void removeAndEnd(int signal) {
  for (Slot& slot : g_slots) {
    if (slot.used.load()) ::unlink(slot.name.data());
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

sigset_t cleanedUpSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
  return set;
}

}  // namespace

InterruptsHeld::InterruptsHeld() {
  const sigset_t held = cleanedUpSignals();
  ::pthread_sigmask(SIG_BLOCK, &held, &before_);
}

InterruptsHeld::~InterruptsHeld() {
  ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void installInterruptCleanup() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = removeAndEnd;
    // With all three blocked, a second signal cannot start the handler again halfway through the
    // table.
    action.sa_mask = cleanedUpSignals();
    ::sigaction(signal, &action, nullptr);
  }
}

int removeOnInterrupt(const std::filesystem::path& file) {
  const std::string& name = file.native();
  // The closing zero needs a byte too: 4095 characters fit, 4096 do not.
  if (name.size() >= kNameBytes) return -1;
  for (std::size_t i = 0; i < kSlots; ++i) {
    Slot& slot = g_slots[i];
    if (slot.used.load()) continue;
    std::memcpy(slot.name.data(), name.c_str(), name.size() + 1);
    // Set after the copy, or the handler could unlink a half-written name.
    slot.used.store(true);
    return static_cast<int>(i);
  }
  return -1;
}

void forgetOnInterrupt(int slot) {
  // The -1 of a failed registration may be passed in and does nothing.
  if (slot >= 0 && static_cast<std::size_t>(slot) < kSlots) {
    g_slots[static_cast<std::size_t>(slot)].used.store(false);
  }
}

}  // namespace wtp1::fli
