// setup_program.cpp - wires the machine's registry, service manager and resources into the setup.
//
// The arguments are taken before Qt sees them (Qt removes the options it
// knows). Started with the unattended switch where no display is available
// and no Qt platform is named, the setup runs as text without creating any
// window; otherwise it ends running log viewers, runs the flow of its main
// window and then its event loop until the window ends the program.
#include "setup/gui/setup_program.h"

#include <QApplication>
#include <clocale>
#include <iostream>

#include "platform/desktop_windows.h"
#include "platform/graphical_display.h"
#include "platform/program_location.h"
#include "setup/flow/setup_flow.h"
#include "setup/flow/unattended_install.h"
#include "setup/gui/gui_support.h"
#include "setup/gui/install_service_form.h"
#include "setup/resources/setup_resources.h"

namespace zarvo::setup {
namespace {

constexpr char kProgramName[] = "ZarvoCallerIDSetup";
constexpr char kNoDisplay[] =
    "ZarvoCallerIDSetup: no display to show the setup on (DISPLAY and WAYLAND_DISPLAY are "
    "not set); run \"ZarvoCallerIDSetup S x\" for the unattended install.";

// Whether Qt can show windows here: a display, or a platform Qt is told to
// use (offscreen, vnc, ...).
bool WindowsCanBeShown() {
  return platform::GraphicalDisplayAvailable() || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int RunSetupProgram(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::setlocale(LC_ALL, "");

  const bool windows = WindowsCanBeShown();
  if (!windows && !HasUnattendedSwitch(args)) {
    std::cerr << kNoDisplay << std::endl;
    return 1;
  }

  auto registry = platform::OpenMachineRegistry();
  auto services = platform::OpenMachineServiceManager();
  auto resources = SetupResources();
  auto clock = platform::SystemClock();
  auto desktop = platform::OpenDesktopWindows();
  const std::string folder = platform::ProgramFolder();

  if (!windows) {
    return RunUnattendedInstall(
        args, {*registry, *services, *resources, *clock, *desktop, folder, std::cout, std::cerr});
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(kProgramName);
  // The window decides when the program ends, and with which exit code.
  QApplication::setQuitOnLastWindowClosed(false);
  gui::PrepareToolkit();

  SweepLogViewerWindows(*desktop, [](const std::string& message) {
    gui::ShowMessage(nullptr, gui::FromUtf8(message));
  });

  TFrmInstallService window({*registry, *services, *resources, *clock, folder});
  QObject::connect(&window, &TFrmInstallService::ProgramEnd, &app,
                   [](int exit_code) { QCoreApplication::exit(exit_code); });
  if (!window.FormCreate(args)) return 0;
  window.show();
  window.activateWindow();
  return QApplication::exec();
}

}  // namespace zarvo::setup
