/*
 * Reads the running process's CPU time, memory and open descriptor count from getrusage and
 * /proc/self. Every call takes a fresh reading, and nothing is kept between calls.
 */
#include "soak/system_figures.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace wtp1::soak {

double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long peakResidentKb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // Linux already gives ru_maxrss in kilobytes, so no scaling is needed.
  return usage.ru_maxrss;
}

long residentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  // statm counts in pages: with 4096-byte pages, 500 resident pages give 500 * 4 = 2000 KB.
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

int openFileCount() {
  int count = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    ++count;
  }
  return count;
}

}  // namespace wtp1::soak
