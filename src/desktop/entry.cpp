/*
 * Hands the game's main program to the desktop host.
 */
#include "desktop/run.hpp"
#include "main/main_program.hpp"

int main(int argc, char** argv) {
  return wtp1::host::runHost(argc, argv, wtp1::game::MainProgram);
}
