#include "host/platform_demo.hpp"
#include "host/run.hpp"

// Until the game's main program is in place, the executable runs the platform check program.
int main(int argc, char** argv) { return wtp1::host::runHost(argc, argv, wtp1::host::runPlatformDemo); }
