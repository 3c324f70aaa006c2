// install_window_win.h - TFrmInstallService, the main window, as a Win32 window.
//
// The window and what it does (the flow before it shows, the sequence on
// Timer1's tick, the ways out and their exit codes) are described in
// setup/forms/install_window_description.h; this view draws the frameless
// progress window, shows the forms and the message boxes, and reports the
// timer, the Close button and close requests to it. Status lines and
// message texts also go to the program's standard output and error when it
// has them (started from a console or a script).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "setup/forms/install_window_description.h"
#include "setup/windows/win32_form.h"

namespace zarvo::setup::win32 {

// `TFrmInstallService` - the progress window, Win32 view: writes the settings, installs and starts
// the service.
class TFrmInstallService : public TWin32Form, private forms::TInstallWindowView {
 public:
  // `out` and `err` receive the status lines and the message texts; null
  // when the program has no console.
  TFrmInstallService(const forms::TSetupParts& parts, std::ostream* out, std::ostream* err);

  // Runs the setup flow for the program's own arguments. False when the
  // program is to end at once with exit code 0 (the user quit).
  bool FormCreate(const std::vector<std::string>& args) { return FWindow.FormCreate(args); }
  // Shows the window and runs the program's messages until the window ends
  // the program; returns its exit code.
  int Run();

  // The exit code once the window has ended the program.
  std::optional<int> ExitCode() const { return FExitCode; }

  HWND Label1 = nullptr;
  HWND AdvProgressBar1 = nullptr;
  HWND BtnClose = nullptr;
  static constexpr UINT_PTR kTimer1 = 1;
  bool TimerRunning() const { return FTimerRunning; }

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Command(HWND control, WORD code) override;
  bool CloseQuery() override;

 private:
  // TInstallWindowView
  void SetStatusText(const std::string& text) override;
  void ProcessMessages() override;
  void ShowCloseButton() override;
  void ShowMessage(const std::string& text) override;
  void ShowErrorBox(const std::string& text) override;
  void StartTimer() override;
  void StopTimer() override;
  void ShowStartForm(TSetupFlow& flow) override;
  void ShowSettingsForm(TSetupFlow& flow) override;
  void EndProgram(int exit_code) override;

  std::ostream* FOut;
  std::ostream* FErr;
  bool FTimerRunning = false;
  std::optional<int> FExitCode;
  forms::TInstallWindow FWindow;
};

// Runs one window message, or waits for one; the program's loops and the
// tests' pumps share it. Escape reaches the window under it as a close
// request.
bool PumpOneMessage(bool wait);

}  // namespace zarvo::setup::win32
