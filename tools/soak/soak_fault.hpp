#pragma once
#include <string>

namespace wtp1::soak {

// A fault the soak found; it ends the soak. Not a std::exception, so that the game's own error
// trap lets it pass.
struct SoakFault {
  std::string message;
};

}  // namespace wtp1::soak
