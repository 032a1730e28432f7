#pragma once
// A one-line progress bar on a terminal: frames done, of how many, and the time left.
#include <chrono>
#include <iosfwd>

namespace wtp1::fli {

class ProgressBar {
 public:
  // Shows nothing when `shown` is false.
  ProgressBar(std::ostream& terminal, bool shown);
  // total 0: not known yet.
  void update(int done, int total);
  // Clears the line.
  void finish();

 private:
  std::ostream& terminal_;
  bool shown_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastDrawn_{};
  bool drawn_ = false;
};

}  // namespace wtp1::fli
