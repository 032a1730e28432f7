// The stand-in PC's check program on either front end, with the game's options.
#include "host/platform_demo.hpp"
#include "host/run.hpp"

int main(int argc, char** argv) {
  return wtp1::host::runHost(argc, argv, wtp1::host::runPlatformDemo);
}
