// start_form_win.h - TForm2, the start form, as a Win32 window.
//
// The form itself (places, texts, what a choice and a close do) is
// described in setup/forms/start_form_description.h; this view draws it
// with Win32 controls, right to left where the texts are Persian, and
// reports the user's actions to it.
#pragma once

#include "setup/flow/setup_flow.h"
#include "setup/forms/start_form_description.h"
#include "setup/windows/win32_form.h"

namespace zarvo::setup::win32 {

// `TForm2` - the start form (default or custom settings), Win32 view.
class TForm2 : public TWin32Form, private forms::TStartFormView {
 public:
  explicit TForm2(TSetupFlow& flow);
  ~TForm2() override;

  HWND Label1 = nullptr;
  HWND Rbtn_Default = nullptr;
  HWND Rbtn_Custom = nullptr;
  HWND Lab_Notice = nullptr;
  HWND Btn_Install = nullptr;
  HWND Panel1 = nullptr;
  HWND Image2 = nullptr;
  HWND Label2 = nullptr;
  HWND Label3 = nullptr;
  HWND Label5 = nullptr;
  HWND LinkLabel1 = nullptr;
  HWND Image1 = nullptr;

  // Whether Btn_Install shows the elevation shield.
  bool InstallShowsShield() const { return FShield; }
  // The result the form closed with: true for OK (Btn_Install).
  bool Accepted() const { return FAccepted; }

 protected:
  void Command(HWND control, WORD code) override;
  bool DrawItem(const DRAWITEMSTRUCT& item) override;
  bool CloseQuery() override;

 private:
  // TStartFormView
  bool DefaultSelected() const override;
  void ShowNotice(bool shown) override;
  void SetInstallButton(const char* text, bool shield) override;
  void CloseAccepted() override;

  HBITMAP FLogo = nullptr;
  HBITMAP FBanner = nullptr;
  bool FShield = false;
  bool FAccepted = false;
  forms::TStartForm FForm;
};

}  // namespace zarvo::setup::win32
