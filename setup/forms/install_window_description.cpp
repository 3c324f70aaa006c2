// install_window_description.cpp - the progress window's controls, the flow's forms and the way
// out after errors.
#include "setup/forms/install_window_description.h"

#include <exception>

namespace zarvo::setup::forms {
namespace install_window {
namespace {

constexpr int kInnerLeft = kPanelBorder + 8;
constexpr int kInnerWidth = kWindowSize.Width - 2 * kPanelBorder - 16;
constexpr int kCloseWidth = 75;

}  // namespace

const TControlLook Panel1{"Panel1", {0, 0, kWindowSize.Width, kWindowSize.Height}};
const TControlLook Label1{"Label1",
                          {kInnerLeft, kPanelBorder + 4, kInnerWidth, 20},
                          "Progressing ...",
                          {kTahoma, 11, true}};
const TControlLook AdvProgressBar1{"AdvProgressBar1",
                                   {kInnerLeft, kPanelBorder + 30, kInnerWidth, 18}};
const TControlLook BtnClose{
    "BtnClose",
    {(kWindowSize.Width - kCloseWidth) / 2, kPanelBorder + 56, kCloseWidth, 25},
    "Close"};

}  // namespace install_window

using namespace install_window;

TInstallWindow::TInstallWindow(TInstallWindowView& view, const TSetupParts& parts)
    : FView(view),
      FFlow(*this, parts.registry, parts.setup_folder),
      FInstaller(*this, parts.services, parts.resources, parts.clock) {}

bool TInstallWindow::FormCreate(const std::vector<std::string>& args) {
  try {
    return FFlow.FormCreate(args) == TSetupFlow::TOutcome::Install;
  } catch (const std::exception& e) {
    // A refused settings write: the flow ends before Timer1 is enabled, so
    // nothing is installed and the window stays at "Progressing ...".
    FView.ShowErrorBox(e.what());
    FClosable = true;
    return true;
  }
}

void TInstallWindow::Timer1Timer() {
  try {
    FInstaller.Timer1Timer();
  } catch (const std::exception& e) {
    // An operating-system error ends the sequence where it stands; the
    // status line keeps its last text.
    FView.ShowErrorBox(e.what());
  }
  FClosable = true;
}

void TInstallWindow::BtnCloseClick() {
  // The Close button is shown only after a reported failure.
  End(kExitFailed);
}

bool TInstallWindow::FormCloseQuery() {
  // The window has no frame; Escape and Alt+F4 are the way out where the
  // sequence left no Close button.
  if (!FClosable) return false;
  End(kExitFailed);
  return true;
}

void TInstallWindow::SetStatusText(const std::string& text) {
  FView.SetStatusText(text);
}
void TInstallWindow::ProcessMessages() {
  FView.ProcessMessages();
}
void TInstallWindow::ShowCloseButton() {
  FView.ShowCloseButton();
}
void TInstallWindow::ShowMessage(const std::string& text) {
  FView.ShowMessage(text);
}
void TInstallWindow::DisableTimer() {
  FView.StopTimer();
}
void TInstallWindow::EndApplication() {
  End(kExitCompleted);
}
void TInstallWindow::ShowStartForm(TSetupFlow& flow) {
  FView.ShowStartForm(flow);
}
void TInstallWindow::ShowSettingsForm(TSetupFlow& flow) {
  FView.ShowSettingsForm(flow);
}
void TInstallWindow::EnableTimer() {
  FView.StartTimer();
}

void TInstallWindow::End(int exit_code) {
  if (FEnded) return;
  FEnded = true;
  FView.EndProgram(exit_code);
}

}  // namespace zarvo::setup::forms
