// unattended_install.cpp - the flow and the installation sequence with text in place of windows.
#include "setup/flow/unattended_install.h"

#include "setup/flow/setup_flow.h"

namespace zarvo::setup {
namespace {

constexpr char kNeedsDisplay[] =
    "ZarvoCallerIDSetup: no display to show the setup on; use \"S\" with a second argument "
    "for the unattended install.";

// No form can be shown without a display; asking for one quits.
class TNoForms : public TSetupForms {
 public:
  explicit TNoForms(std::ostream& err) : FErr(err) {}
  void ShowStartForm(TSetupFlow& flow) override { Refuse(flow); }
  void ShowSettingsForm(TSetupFlow& flow) override { Refuse(flow); }
  void Quit() override {}
  void EnableTimer() override { timer_enabled = true; }

  bool timer_enabled = false;
  bool refused = false;

 private:
  void Refuse(TSetupFlow& flow) {
    FErr << kNeedsDisplay << std::endl;
    refused = true;
    flow.SetupState = kStateQuit;
  }
  std::ostream& FErr;
};

}  // namespace

void TConsoleInstallerWindow::SetStatusText(const std::string& text) {
  FOut << text << std::endl;
}

void TConsoleInstallerWindow::ShowMessage(const std::string& text) {
  FErr << text << std::endl;
  // A message box during the sequence reports a step that failed (a file
  // that could not be written); the run is not a clean install then.
  FFailed = true;
}

void TConsoleInstallerWindow::ShowError(const std::string& text) {
  ShowMessage(text);
}

int RunUnattendedInstall(const std::vector<std::string>& args, const TUnattendedParts& parts) {
  // Without the switch the flow would need a form: refuse before the sweep
  // ends anybody's log viewer for an install that cannot happen.
  if (!HasUnattendedSwitch(args)) {
    parts.err << kNeedsDisplay << std::endl;
    return 1;
  }
  SweepLogViewerWindows(parts.desktop,
                        [&](const std::string& message) { parts.err << message << std::endl; });

  TNoForms forms(parts.err);
  TSetupFlow flow(forms, parts.registry, parts.setup_folder);
  TConsoleInstallerWindow window(parts.out, parts.err);
  try {
    if (flow.FormCreate(args) == TSetupFlow::TOutcome::Quit) return forms.refused ? 1 : 0;
  } catch (const std::exception& e) {
    // Only the custom install can raise here, and it needs a form; kept so
    // that no error can leave the program without its text.
    window.ShowError(e.what());
    return window.ExitCode();
  }
  if (!forms.timer_enabled) return 1;

  parts.clock.Sleep(kInstallTimerInterval);
  TServiceInstaller installer(window, parts.services, parts.resources, parts.clock);
  try {
    installer.Timer1Timer();
  } catch (const std::exception& e) {
    window.ShowError(e.what());
  }
  return window.ExitCode();
}

}  // namespace zarvo::setup
