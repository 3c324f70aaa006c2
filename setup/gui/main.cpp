// main.cpp - entry point of ZarvoCallerIDSetup.
#include "setup/gui/setup_program.h"

int main(int argc, char** argv) {
  return zarvo::setup::RunSetupProgram(argc, argv);
}
