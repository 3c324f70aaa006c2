// setup_flow.cpp - the SetupState loop, the "S" switch and the log-viewer sweep.
#include "setup/flow/setup_flow.h"

#include "common/text/text.h"
#include "setup/regfile/reg_file.h"

namespace zarvo::setup {

TSetupFlow::TSetupFlow(TSetupForms& forms, platform::Registry& registry, std::string setup_folder)
    : FForms(forms), FRegistry(registry), FSetupFolder(std::move(setup_folder)) {}

TSetupFlow::TOutcome TSetupFlow::FormCreate(const std::vector<std::string>& args) {
  SetupDone = false;
  SetupState = kStateStartForm;
  if (HasUnattendedSwitch(args)) SetupState = kStateDefaultInstall;

  while (!SetupDone) {
    switch (SetupState) {
      case kStateStartForm: FForms.ShowStartForm(*this); break;
      case kStateSettingsForm: FForms.ShowSettingsForm(*this); break;
      case kStateDefaultInstall: {
        const std::vector<std::string> files = FindRegFiles(FSetupFolder);
        TRegKeyInfo settings(files.empty() ? std::string() : files.front());
        // The installation goes on whatever the import reports.
        settings.ImportFile(FRegistry);
        SetupDone = true;
        break;
      }
      case kStateCustomInstall:
        if (!CustomSettings) CustomSettings = std::make_unique<TRegKeyInfo>("");
        // A refused write is not caught here: it ends the flow before the
        // timer is enabled, so nothing is installed.
        CustomSettings->WriteToRegistry(FRegistry);
        SetupDone = true;
        break;
      default:
        // kStateQuit; any value outside 1 to 5 cannot be acted on and
        // quits as well rather than looping for ever.
        FForms.Quit();
        return TOutcome::Quit;
    }
  }
  FForms.EnableTimer();
  return TOutcome::Install;
}

bool HasUnattendedSwitch(const std::vector<std::string>& args) {
  return args.size() >= 2 && text::UpperCase(args[0]) == "S";
}

void SweepLogViewerWindows(platform::DesktopWindows& desktop,
                           const std::function<void(const std::string&)>& show_message) {
  std::vector<platform::TopLevelWindow> windows;
  if (!desktop.EnumerateTopLevelWindows(windows)) show_message(kWindowHookError);
  // Whatever was listed before a failure is still swept.
  for (const platform::TopLevelWindow& window : windows)
    if (window.class_name == kLogViewerWindowClass && window.process_id != 0)
      desktop.TerminateProcess(window.process_id);
}

}  // namespace zarvo::setup
