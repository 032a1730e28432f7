/*
 * Installs the signal handlers first, then hands the arguments after the program name to
 * runWtpfli.
 */
#include <iostream>
#include <string_view>
#include <vector>

#include "wtpfli/commands.hpp"
#include "wtpfli/interrupt_cleanup.hpp"

int main(int argc, char** argv) {
  wtp1::fli::installInterruptCleanup();
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return wtp1::fli::runWtpfli(args, std::cout, std::cerr);
}
