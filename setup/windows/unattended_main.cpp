// unattended_main.cpp - entry point of ZarvoCallerIDSetup.exe on Windows.
//
// The Windows build of the setup has no forms (see README): it runs the
// unattended "S" install, with status lines on standard output and message
// texts on standard error, and carries the service program and the device
// library as its RCDATA resources "Service" and "Dll".
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/desktop_windows.h"
#include "platform/program_location.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "setup/flow/unattended_install.h"
#include "setup/resources/setup_resources.h"

int main(int argc, char** argv) {
  using namespace zarvo;
  std::setlocale(LC_ALL, "");
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto registry = platform::OpenMachineRegistry();
  auto services = platform::OpenMachineServiceManager();
  auto resources = setup::SetupResources();
  auto desktop = platform::OpenDesktopWindows();
  return setup::RunUnattendedInstall(
      args, {*registry, *services, *resources, *platform::SystemClock(), *desktop,
             platform::ProgramFolder(), std::cout, std::cerr});
}
