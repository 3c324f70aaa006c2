// unattended_install.h - the "S" install where there is no display: no window, only text.
//
// Started with the unattended switch where no window can be shown, the
// setup runs the same flow and installation sequence as with its windows:
// it ends running log viewers, imports the settings file beside the
// program, waits the timer's second and runs the sequence. Each status line
// goes to standard output and each message box's text to standard error.
// The exit code says whether the installation reached "Complete." without
// any error shown on the way (0) or not (1).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/desktop_windows.h"
#include "platform/program_resources.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "setup/installer/service_installer.h"

namespace zarvo::setup {

// What the unattended run works with; the program passes the machine's own.
struct TUnattendedParts {
  platform::Registry& registry;
  platform::ServiceControlManager& services;
  const platform::ProgramResources& resources;
  platform::Clock& clock;
  platform::DesktopWindows& desktop;
  // Where the settings file is looked for: the setup program's folder.
  std::string setup_folder;
  std::ostream& out;
  std::ostream& err;
};

// The progress window as text lines.
class TConsoleInstallerWindow : public TInstallerWindow {
 public:
  TConsoleInstallerWindow(std::ostream& out, std::ostream& err) : FOut(out), FErr(err) {}

  void SetStatusText(const std::string& text) override;
  void ProcessMessages() override {}
  void ShowCloseButton() override { FFailed = true; }
  void ShowMessage(const std::string& text) override;
  void DisableTimer() override {}
  void EndApplication() override { FCompleted = true; }

  // 0 after "Complete." with no error shown on the way, else 1.
  int ExitCode() const { return FCompleted && !FFailed ? 0 : 1; }
  // An error that ended the sequence (the window's error box).
  void ShowError(const std::string& text);

 private:
  std::ostream& FOut;
  std::ostream& FErr;
  bool FCompleted = false;
  bool FFailed = false;
};

// Runs the unattended install for the program's own arguments (which carry
// the switch); returns the program's exit code. Without the switch there is
// nothing it can do without a display: it says so and returns 1.
int RunUnattendedInstall(const std::vector<std::string>& args, const TUnattendedParts& parts);

}  // namespace zarvo::setup
