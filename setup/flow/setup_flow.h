// setup_flow.h - the setup program's start: the log-viewer sweep and the SetupState machine.
//
// `TSetupFlow::FormCreate` runs the flow the main window runs while it is
// created: the start form (state 1), the custom settings form (2), the
// default install that imports the settings file beside the program (3),
// the custom install that writes CustomSettings (4), or quitting (5). The
// forms sit behind `TSetupForms`, so the flow knows no widget; they report
// the user's choice by setting SetupState before they close.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop_windows.h"
#include "platform/registry.h"
#include "setup/regfile/reg_key_info.h"

namespace zarvo::setup {

// SetupState values.
inline constexpr uint8_t kStateStartForm = 1;
inline constexpr uint8_t kStateSettingsForm = 2;
inline constexpr uint8_t kStateDefaultInstall = 3;
inline constexpr uint8_t kStateCustomInstall = 4;
inline constexpr uint8_t kStateQuit = 5;

// Timer1's interval: the installation starts one tick after the flow.
inline constexpr std::chrono::milliseconds kInstallTimerInterval{1000};

class TSetupFlow;

// What the flow shows; the GUI implements it.
class TSetupForms {
 public:
  virtual ~TSetupForms() = default;
  // Creates a new start form (TForm2), shows it modally and releases it.
  virtual void ShowStartForm(TSetupFlow& flow) = 0;
  // Creates a new custom settings form (TForm1), shows it modally and
  // releases it; the form replaces flow.CustomSettings.
  virtual void ShowSettingsForm(TSetupFlow& flow) = 0;
  // Ends the program at once with exit code 0.
  virtual void Quit() = 0;
  // Enables Timer1: its first tick, a second later, starts the installation.
  virtual void EnableTimer() = 0;
};

// `TSetupFlow` - the setup program's start: which window or install runs, and the exit code.
class TSetupFlow {
 public:
  // `setup_folder`: where the settings file is looked for (the folder of
  // the running setup program).
  TSetupFlow(TSetupForms& forms, platform::Registry& registry, std::string setup_folder);

  enum class TOutcome { Install, Quit };

  // The flow of the main window's creation, for the program's own
  // arguments (without the program name). Returns Install after enabling
  // the timer, or Quit after Quit(). A refused registry write in state 4
  // leaves it as an exception; the timer then stays off.
  TOutcome FormCreate(const std::vector<std::string>& args);

  // The folder the settings file is looked for in; the custom settings
  // form loads its values from there too.
  const std::string& SetupFolder() const { return FSetupFolder; }

  uint8_t SetupState = kStateStartForm;
  bool SetupDone = false;
  std::unique_ptr<TRegKeyInfo> CustomSettings;

 private:
  TSetupForms& FForms;
  platform::Registry& FRegistry;
  std::string FSetupFolder;
};

// The "S" switch: two or more arguments, the first of which is "S" in the
// locale's upper case. `args` are the program's own arguments as main()
// received them (without the program name), taken before any GUI toolkit
// removes the options it knows.
bool HasUnattendedSwitch(const std::vector<std::string>& args);

// The window class of the log viewer the setup ends.
inline constexpr char kLogViewerWindowClass[] = "TFrmLog";
inline constexpr char kWindowHookError[] =
    "Error: Could not obtain process window hook from system.";

// Ends every process that shows a "TFrmLog" window (class compared
// exactly). A failed enumeration shows its message through `show_message`
// and the setup goes on.
void SweepLogViewerWindows(platform::DesktopWindows& desktop,
                           const std::function<void(const std::string&)>& show_message);

}  // namespace zarvo::setup
