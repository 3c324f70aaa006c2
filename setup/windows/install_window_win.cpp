// install_window_win.cpp - the frameless progress window, its timer and the way out.
#include "setup/windows/install_window_win.h"

#include <commctrl.h>

#include "setup/windows/settings_form_win.h"
#include "setup/windows/start_form_win.h"

namespace zarvo::setup::win32 {
namespace {

namespace look = forms::install_window;

// The marquee's step, in milliseconds.
constexpr UINT kMarqueeStep = 30;

}  // namespace

// With wait, GetMessageW blocks and gives 0 for WM_QUIT or -1 for an error, and both end the pump.
// Without wait, PeekMessageW returns at once and gives false when the queue is empty.
bool PumpOneMessage(bool wait) {
  MSG message;
  if (wait ? ::GetMessageW(&message, nullptr, 0, 0) <= 0
           : !::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    return false;
  }
  // PeekMessageW can also take WM_QUIT out of the queue. Posting it again keeps the quit request,
  // with its code, for the outer GetMessageW loop.
  if (message.message == WM_QUIT) {
    ::PostQuitMessage(static_cast<int>(message.wParam));
    return false;
  }
  // Escape goes as WM_CLOSE to the top-level window of the control that has it, so it passes the
  // window's CloseQuery instead of reaching the control.
  if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
    ::SendMessageW(::GetAncestor(message.hwnd, GA_ROOT), WM_CLOSE, 0, 0);
    return true;
  }
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
  return true;
}

// FWindow is declared last, so it is built after the streams, the timer flag and the exit code it
// may reach through this view.
TFrmInstallService::TFrmInstallService(const forms::TSetupParts& parts, std::ostream* out,
                                       std::ostream* err)
    : FOut(out), FErr(err), FWindow(*this, parts) {
  // No frame: a popup window, its panel's border drawn in its own colour.
  CreateForm(look::kCaption, WS_POPUP | WS_CLIPCHILDREN, WS_EX_APPWINDOW, look::kWindowSize,
             look::kFont, look::kPanelColour);
  HWND panel = AddPanel(FHandle, look::Panel1, look::kPanelColour, WS_CLIPCHILDREN);
  Label1 = Add(panel, L"STATIC", look::Label1, WS_VISIBLE | SS_LEFT | SS_NOPREFIX);
  AdvProgressBar1 = Add(panel, PROGRESS_CLASSW, look::AdvProgressBar1, WS_VISIBLE | PBS_MARQUEE);
  ::SendMessageW(AdvProgressBar1, PBM_SETBARCOLOR, 0, ToColorRef(look::kBarColour));
  ::SendMessageW(AdvProgressBar1, PBM_SETBKCOLOR, 0, ToColorRef(look::kBarBackground));
  ::SendMessageW(AdvProgressBar1, PBM_SETMARQUEE, TRUE, kMarqueeStep);
  // No WS_VISIBLE, so the button stays hidden until ShowCloseButton.
  BtnClose = Add(panel, L"BUTTON", look::BtnClose, BS_PUSHBUTTON | WS_TABSTOP);
}

int TFrmInstallService::Run() {
  ::ShowWindow(FHandle, SW_SHOW);
  ::SetForegroundWindow(FHandle);
  // The loop stops once EndProgram sets FExitCode or the pump ends. Without a code, the result is
  // kExitFailed.
  while (!FExitCode && PumpOneMessage(true)) {
  }
  return FExitCode.value_or(look::kExitFailed);
}

LRESULT TFrmInstallService::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // Only Timer1's tick drives the install sequence; other timers go to the base form.
  if (message == WM_TIMER && wparam == kTimer1) {
    FWindow.Timer1Timer();
    return 0;
  }
  return TWin32Form::HandleMessage(message, wparam, lparam);
}

void TFrmInstallService::Command(HWND control, WORD code) {
  if (control == BtnClose && code == BN_CLICKED) FWindow.BtnCloseClick();
}

bool TFrmInstallService::CloseQuery() {
  return FWindow.FormCloseQuery();
}

void TFrmInstallService::SetStatusText(const std::string& text) {
  SetWindowTextUtf8(Label1, text);
  if (FOut != nullptr) *FOut << text << std::endl;
}

void TFrmInstallService::ProcessMessages() {
  // Also lets Escape and Alt+F4 reach the window, which refuses them while
  // the sequence runs.
  while (PumpOneMessage(false)) {
  }
  ::UpdateWindow(FHandle);
}

void TFrmInstallService::ShowCloseButton() {
  ::ShowWindow(BtnClose, SW_SHOW);
}

// The box has the window as owner only once the window is visible.
void TFrmInstallService::ShowMessage(const std::string& text) {
  if (FErr != nullptr) *FErr << text << std::endl;
  win32::ShowMessage(::IsWindowVisible(FHandle) ? FHandle : nullptr, text);
}

void TFrmInstallService::ShowErrorBox(const std::string& text) {
  if (FErr != nullptr) *FErr << text << std::endl;
  // Before the window shows (the flow runs first) the box stands alone.
  win32::ShowErrorBox(::IsWindowVisible(FHandle) ? FHandle : nullptr, text);
}

void TFrmInstallService::StartTimer() {
  ::SetTimer(FHandle, kTimer1, static_cast<UINT>(kInstallTimerInterval.count()), nullptr);
  FTimerRunning = true;
}

void TFrmInstallService::StopTimer() {
  ::KillTimer(FHandle, kTimer1);
  FTimerRunning = false;
}

// The form runs modally inside this call and is destroyed when it returns.
void TFrmInstallService::ShowStartForm(TSetupFlow& flow) {
  TForm2 form(flow);
  form.RunModal();
}

void TFrmInstallService::ShowSettingsForm(TSetupFlow& flow) {
  TForm1 form(flow);
  form.RunModal();
}

// The window is only hidden. Run sees FExitCode on its next loop test and returns it.
void TFrmInstallService::EndProgram(int exit_code) {
  FExitCode = exit_code;
  ::ShowWindow(FHandle, SW_HIDE);
}

}  // namespace zarvo::setup::win32
