// install_window_description.h - TFrmInstallService, the main window, described once for every
// toolkit.
//
// The window runs the setup flow before it is first shown (the start form,
// the custom settings form, writing the settings), then shows a small
// frameless progress window whose one-second Timer1 starts the
// installation sequence. After "Complete." the program ends with exit code
// 0; after a reported failure the Close button ends it with 1. An error
// that reaches the window (a refused settings write, an operating-system
// error of the sequence) is shown in the toolkit's error box and leaves the
// window as it was; Escape or Alt+F4 then end the program with 1. Until
// the sequence has run (or such an error has stopped it from running) the
// window cannot be closed: the settings may already be written, and the
// installation is not to be cut off before it starts or half done.
#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/program_resources.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "setup/flow/setup_flow.h"
#include "setup/forms/form_looks.h"
#include "setup/installer/service_installer.h"

namespace zarvo::setup::forms {

namespace install_window {

inline constexpr char kFormName[] = "FrmInstallService";
inline constexpr char kCaption[] = "Service Installer";
inline constexpr TSize kWindowSize{397, 112};
inline constexpr TFont kFont = kSetupFont;
// The cream panel fills the window; its border keeps the controls this
// far from the edge.
inline constexpr int kPanelBorder = 10;
inline constexpr TColour kPanelColour = kCream;
extern const TControlLook Panel1;
extern const TControlLook Label1;
// A marquee bar: it runs for as long as the window shows.
extern const TControlLook AdvProgressBar1;
inline constexpr TColour kBarColour = kOlive;
inline constexpr TColour kBarBackground = kWhite;
extern const TControlLook BtnClose;

// Exit codes of the setup program.
inline constexpr int kExitCompleted = 0;
inline constexpr int kExitQuit = 0;
inline constexpr int kExitFailed = 1;

}  // namespace install_window

// What the window works with; the program passes the machine's own.
struct TSetupParts {
  platform::Registry& registry;
  platform::ServiceControlManager& services;
  const platform::ProgramResources& resources;
  platform::Clock& clock;
  // Where the settings file is looked for: the setup program's folder.
  std::string setup_folder;
};

// What the progress window's view does.
class TInstallWindowView {
 public:
  virtual ~TInstallWindowView() = default;
  virtual void SetStatusText(const std::string& text) = 0;
  // Lets the window paint and handle input before the next step.
  virtual void ProcessMessages() = 0;
  virtual void ShowCloseButton() = 0;
  // A simple modal message box with one OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // The toolkit's standard error box for an error that reached the window.
  virtual void ShowErrorBox(const std::string& text) = 0;
  virtual void StartTimer() = 0;
  virtual void StopTimer() = 0;
  // Create the form, show it modally, release it.
  virtual void ShowStartForm(TSetupFlow& flow) = 0;
  virtual void ShowSettingsForm(TSetupFlow& flow) = 0;
  // The program is to end with this exit code.
  virtual void EndProgram(int exit_code) = 0;
};

// The main window's handlers: the flow, the sequence, and the ways out.
class TInstallWindow : private TInstallerWindow, private TSetupForms {
 public:
  TInstallWindow(TInstallWindowView& view, const TSetupParts& parts);

  // Runs the setup flow for the program's own arguments. False when the
  // program is to end at once with exit code 0 (the user quit).
  bool FormCreate(const std::vector<std::string>& args);
  void Timer1Timer();
  void BtnCloseClick();
  // Any attempt to close the window (Escape, Alt+F4, the system's close
  // request). True when it closes; the program then ends with 1.
  bool FormCloseQuery();

  TSetupFlow& Flow() { return FFlow; }

 private:
  // TInstallerWindow
  void SetStatusText(const std::string& text) override;
  void ProcessMessages() override;
  void ShowCloseButton() override;
  void ShowMessage(const std::string& text) override;
  void DisableTimer() override;
  void EndApplication() override;
  // TSetupForms
  void ShowStartForm(TSetupFlow& flow) override;
  void ShowSettingsForm(TSetupFlow& flow) override;
  void Quit() override {}
  void EnableTimer() override;

  void End(int exit_code);

  TInstallWindowView& FView;
  TSetupFlow FFlow;
  TServiceInstaller FInstaller;
  // Set once the sequence has run, or an error box has kept it from
  // running; before that, closing is refused.
  bool FClosable = false;
  bool FEnded = false;
};

}  // namespace zarvo::setup::forms
