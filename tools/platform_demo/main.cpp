// The stand-in PC's check program on either front end, with the game's options.
#include "desktop/run.hpp"
#include "platform_demo/platform_demo.hpp"

int main(int argc, char** argv) {
  return wtp1::host::runHost(argc, argv, wtp1::demo::runPlatformDemo);
}
