// setup_resources_win.cpp - on Windows the setup carries its files as RCDATA resources.
//
// The resource script of the setup program (setup/windows) names them
// "Service" and "Dll".
#include "setup/resources/setup_resources.h"

namespace zarvo::setup {

std::unique_ptr<platform::ProgramResources> SetupResources() {
  return platform::OwnDataResources();
}

}  // namespace zarvo::setup
