// settings_form_win.h - TForm1, the custom settings form, as a Win32 window.
//
// The form itself (the rows, places, colours, texts, the checks and what
// each button and close does) is described in
// setup/forms/settings_form_description.h; this view draws it with Win32
// controls in a scrolling panel, keeps number boxes to digits and masks the
// password boxes, and reports key releases, a box being left and clicks to
// it. The buttons that belong to a box (Test Port, the file picker's "...")
// stand at the right end of the box's rectangle, the box shortened by their
// width, since a Win32 button cannot lie over its box and still follow it
// in the tab order.
#pragma once

#include <optional>
#include <string>

#include "setup/flow/setup_flow.h"
#include "setup/forms/settings_form_description.h"
#include "setup/windows/win32_form.h"

namespace zarvo::setup::win32 {

// `TForm1` - the custom settings form, Win32 view.
class TForm1 : public TWin32Form, private forms::TSettingsFormView {
 public:
  explicit TForm1(TSetupFlow& flow);
  ~TForm1() override;

  // Shows the form and loads the settings file into it (FormShow), without
  // running its messages; RunModal does both.
  void Show();
  void RunModal();

  HWND Lab_Warning = nullptr;
  HWND ScrollBox1 = nullptr;
  HWND Pnl_Empty = nullptr;
  HWND Pnl_Footer = nullptr;
  HWND Btn_Setup = nullptr;
  HWND Btn_Back = nullptr;
  HWND Btn_TestPort = nullptr;
  HWND Btn__CallHistoryFilePath = nullptr;
  // The edit box of a row, by value name (compared without regard to case).
  HWND Box(const std::string& value_name) const;
  // The result the form closed with: "OK", "cancel", or empty for the
  // close box.
  const std::string& Result() const { return FResult; }
  // Where the scroll area stands, in pixels.
  int ScrollPosition() const { return FScroll; }

  // Stands in for SaveDialog1 in the tests, which cannot answer a system
  // dialog from inside the program.
  void SetSaveDialogAnswerForTesting(std::optional<std::string> answer) {
    FSaveAnswer = std::move(answer);
    FSaveAnswered = true;
  }

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Command(HWND control, WORD code) override;
  bool CloseQuery() override;
  void Relayout() override;

 private:
  static LRESULT CALLBACK BoxProc(HWND box, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                  DWORD_PTR form);
  void BuildRows(HWND content);
  void ScrollTo(int position);
  void ScrollIntoView(HWND box);
  std::string ValueName(HWND box) const;

  // TSettingsFormView
  std::string BoxText(const std::string& value_name) const override;
  void SetBoxText(const std::string& value_name, const std::string& text) override;
  std::optional<std::string> FocusedBox() const override;
  void FocusBox(const std::string& value_name) override;
  void ShowMessage(const std::string& text) override;
  std::optional<std::string> PickSaveFile() override;
  void CloseAccepted() override;
  void CloseCancelled() override;

  HWND FContent = nullptr;
  HWND FToolTip = nullptr;
  HBITMAP FPortTestPicture = nullptr;
  int FContentHeight = 0;  // at 96 dots per inch
  int FScroll = 0;         // in pixels at the form's DPI
  bool FShown = false;
  std::string FResult;
  std::optional<std::string> FSaveAnswer;
  bool FSaveAnswered = false;
  forms::TSettingsForm FForm;
};

}  // namespace zarvo::setup::win32
