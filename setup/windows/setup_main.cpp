// setup_main.cpp - entry point of ZarvoCallerIDSetup.exe on Windows.
//
// Ends running log viewers, runs the setup flow in the main window (the
// start form and the custom settings form, or the "S" switch's default
// install without them), then shows the progress window until it ends the
// program. Started from a console or with its output redirected, the status
// lines also go to standard output and message texts to standard error; a
// console the program got for itself (started from the desktop) is let go
// at once. Where no window can be made at all (Wine without a display), the
// "S" install runs as text, as on Linux.
#include <windows.h>

#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/desktop_windows.h"
#include "platform/program_location.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "setup/flow/setup_flow.h"
#include "setup/flow/unattended_install.h"
#include "setup/resources/setup_resources.h"
#include "setup/windows/install_window_win.h"

namespace {

// False when the program's console is its own: nobody reads it.
bool KeepConsoleOutput() {
  DWORD processes[2];
  if (::GetConsoleProcessList(processes, 2) == 1) {
    ::FreeConsole();
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zarvo;
  std::setlocale(LC_ALL, "");
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const bool console = KeepConsoleOutput();
  auto registry = platform::OpenMachineRegistry();
  auto services = platform::OpenMachineServiceManager();
  auto resources = setup::SetupResources();
  auto clock = platform::SystemClock();
  auto desktop = platform::OpenDesktopWindows();
  const std::string folder = platform::ProgramFolder();

  setup::win32::TFrmInstallService window({*registry, *services, *resources, *clock, folder},
                                          console ? &std::cout : nullptr,
                                          console ? &std::cerr : nullptr);
  if (window.Handle() == nullptr) {
    return setup::RunUnattendedInstall(
        args, {*registry, *services, *resources, *clock, *desktop, folder, std::cout, std::cerr});
  }
  setup::SweepLogViewerWindows(*desktop, [console](const std::string& message) {
    if (console) std::cerr << message << std::endl;
    setup::win32::ShowMessage(nullptr, message);
  });
  if (!window.FormCreate(args)) return 0;
  return window.Run();
}
