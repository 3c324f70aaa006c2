// settings_form_win.cpp - the custom settings form's Win32 controls and scrolling panel.
#include "setup/windows/settings_form_win.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>

#include "setup/forms/form_texts.h"

namespace zarvo::setup::win32 {
namespace {

namespace look = forms::settings_form;
using look::TInput;
using look::TSettingRow;

// The subclass id that ties BoxProc to each edit box, with the form pointer as its data.
constexpr UINT_PTR kBoxSubclass = 2;
// Mouse wheel: three lines per notch, as the system's default.
constexpr int kWheelLines = 3;

// A box shortened by the button at its right end.
forms::TRect BoxBeside(const look::TBoxButton& button) {
  // The box loses the button's TextMargin from its width; e.g. a width of 300 with a margin of 30
  // gives 270.
  forms::TRect box = look::kEdit;
  box.Width -= button.TextMargin;
  return box;
}

// The button's right edge meets the full box's right edge; e.g. Right() 310 and width 24 give Left
// 286.
forms::TRect ButtonAfterBox(const look::TBoxButton& button) {
  forms::TRect rect = button.Rect;
  rect.Left = look::kEdit.Right() - rect.Width;
  return rect;
}

}  // namespace

TForm1::TForm1(TSetupFlow& flow) : FForm(*this, flow) {
  CreateForm(forms::kSetupCaption, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
             WS_EX_DLGMODALFRAME, forms::kSetupClientSize, forms::kSetupFont, std::nullopt);
  FPortTestPicture = LoadPicture(look::kPortTestPicture);

  Lab_Warning = Add(FHandle, L"STATIC", look::Lab_Warning, WS_VISIBLE | SS_CENTER | SS_NOPREFIX,
                    kRightToLeft);
  SetTextColour(Lab_Warning, look::kWarningColour);

  // BuildRows must come before the hint, which is attached to the Btn_TestPort handle that
  // BuildRows makes.
  ScrollBox1 = AddPanel(FHandle, look::ScrollBox1, forms::kWhite, WS_VSCROLL | WS_CLIPCHILDREN);
  BuildRows(ScrollBox1);

  Pnl_Footer = AddPanel(FHandle, look::Pnl_Footer, SystemColour(COLOR_BTNFACE));
  Btn_Setup = Add(Pnl_Footer, L"BUTTON", look::Btn_Setup, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP,
                  kRightToLeft);
  ::SendMessageW(Btn_Setup, BCM_SETSHIELD, 0, TRUE);
  Btn_Back = Add(Pnl_Footer, L"BUTTON", look::Btn_Back, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP,
                 kRightToLeft);

  // Test Port's hint.
  FToolTip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, FHandle,
                               nullptr, ::GetModuleHandleW(nullptr), nullptr);
  std::wstring hint = Wide(texts::kSettingsTestPortHint);
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // TTF_IDISHWND makes uId a window handle; TTF_SUBCLASS lets the tooltip watch that control's
  // mouse messages itself.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS | TTF_RTLREADING;
  tool.hwnd = FHandle;
  tool.uId = reinterpret_cast<UINT_PTR>(Btn_TestPort);
  tool.lpszText = hint.data();
  ::SendMessageW(FToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // The content height is known only after BuildRows, so the scroll range is set here.
  Relayout();
}

// The bitmap loaded in the constructor is freed here; the static control only shows it by handle.
TForm1::~TForm1() {
  if (FPortTestPicture != nullptr) ::DeleteObject(FPortTestPicture);
}

void TForm1::BuildRows(HWND scroll_box) {
  // Its height starts at 0 and is set by Replace once all rows are stacked. Scrolling moves this
  // panel inside ScrollBox1.
  FContent = AddPanel(scroll_box, {"ScrollBox1Content", {0, 0, look::kRowWidth, 0}}, forms::kWhite,
                      WS_CLIPCHILDREN);
  int top = 0;
  size_t index = 0;
  // The rows stack downward: top adds each height. For example, heights 40 and 56 put the third
  // row at 96. The index picks each row's colour.
  for (const TSettingRow& row : look::kRows) {
    const std::string panel_name = look::PanelName(row), label_name = look::NameLabelName(row),
                      box_name = look::EditName(row), caption = look::NameCaption(row);
    const int height = look::RowHeight(row);
    HWND panel = AddPanel(FContent, {panel_name.c_str(), {0, top, look::kRowWidth, height}},
                          look::RowColour(index));
    Add(panel, L"STATIC", {label_name.c_str(), look::kNameLabel, caption.c_str()},
        WS_VISIBLE | SS_LEFT | SS_NOPREFIX);

    const look::TBoxButton* button = nullptr;
    // A row gets the button whose Row names it; if both did, the later one in this list would win.
    for (const look::TBoxButton* b : {&look::Btn_TestPort, &look::Btn__CallHistoryFilePath})
      if (row.ValueName == std::string_view(b->Row)) button = b;
    DWORD style = WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    if (row.Input == TInput::Number) style |= ES_NUMBER;
    if (row.Input == TInput::Masked) style |= ES_PASSWORD;
    HWND box = Add(panel, L"EDIT",
                   {box_name.c_str(), button != nullptr ? BoxBeside(*button) : look::kEdit}, style);
    ::SetWindowSubclass(box, &BoxProc, kBoxSubclass, reinterpret_cast<DWORD_PTR>(this));

    if (button == &look::Btn_TestPort) {
      // An image that takes no focus: the box keeps it.
      Btn_TestPort = Add(panel, L"STATIC", {button->Name, ButtonAfterBox(*button)},
                         WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE | SS_NOTIFY);
      ::SendMessageW(Btn_TestPort, STM_SETIMAGE, IMAGE_BITMAP,
                     reinterpret_cast<LPARAM>(FPortTestPicture));
      SetHandCursor(Btn_TestPort);
    }
    if (button == &look::Btn__CallHistoryFilePath) {
      Btn__CallHistoryFilePath =
          Add(panel, L"BUTTON", {button->Name, ButtonAfterBox(*button), look::kFileButtonCaption},
              WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP);
    }

    const std::string help = look::HelpText(row);
    Add(panel, L"STATIC", {row.HelpLabel, look::HelpRect(row), help.c_str()},
        WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kRightToLeft);
    top += height;
    ++index;
  }
  // The spacer follows the last row and takes its colour from the index equal to the row count.
  Pnl_Empty =
      AddPanel(FContent, {look::kSpacerName, {0, top, look::kRowWidth, look::kSpacerHeight}},
               look::RowColour(index));
  // The height is kept in unscaled units; Relayout and ScrollTo apply Scale.
  FContentHeight = top + look::kSpacerHeight;
  Replace(FContent, {0, 0, look::kRowWidth, FContentHeight});
}

// Focus goes to the Port box on each show, but FormShow runs only on the first.
void TForm1::Show() {
  ::ShowWindow(FHandle, SW_SHOW);
  ::SetForegroundWindow(FHandle);
  ::SetFocus(Box("Port"));
  if (FShown) return;
  FShown = true;
  FForm.FormShow();
}

void TForm1::RunModal() {
  Show();
  TWin32Form::RunModal();
}

HWND TForm1::Box(const std::string& value_name) const {
  const TSettingRow* row = look::FindRow(value_name);
  return row != nullptr ? Control(look::EditName(*row)) : nullptr;
}

// Controls whose name lacks kEditPrefix give an empty name, which FocusedBox reads as no box
// focused.
std::string TForm1::ValueName(HWND box) const {
  const std::string name = NameOf(box);
  if (!name.starts_with(look::kEditPrefix)) return {};
  return name.substr(std::string_view(look::kEditPrefix).size());
}

void TForm1::Relayout() {
  // The scroll range follows the content at the form's DPI.
  RECT client;
  ::GetClientRect(ScrollBox1, &client);
  // The range spans the scaled content and the page is the visible height; when the page covers
  // the whole range, Windows hides the bar.
  SCROLLINFO info{sizeof info,
                  SIF_RANGE | SIF_PAGE,
                  0,
                  Scale(FContentHeight) - 1,
                  static_cast<UINT>(client.bottom),
                  0,
                  0};
  ::SetScrollInfo(ScrollBox1, SB_VERT, &info, TRUE);
  // Clamps the kept position to the new range.
  ScrollTo(FScroll);
}

void TForm1::ScrollTo(int position) {
  RECT client;
  ::GetClientRect(ScrollBox1, &client);
  // For example, content of 900 pixels in a 400-pixel client allows 0 to 500; content that fits
  // allows only 0.
  const int limit = std::max(0, Scale(FContentHeight) - static_cast<int>(client.bottom));
  FScroll = std::clamp(position, 0, limit);
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, FScroll, 0};
  ::SetScrollInfo(ScrollBox1, SB_VERT, &info, TRUE);
  ::SetWindowPos(FContent, nullptr, 0, -FScroll, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::ScrollIntoView(HWND box) {
  RECT client, row;
  ::GetClientRect(ScrollBox1, &client);
  ::GetWindowRect(::GetParent(box), &row);
  ::MapWindowPoints(nullptr, ScrollBox1, reinterpret_cast<POINT*>(&row), 2);
  // The row's rectangle is in ScrollBox1's client coordinates. Above the top, it scrolls up by the
  // overlap; below, down by it, e.g. bottom 450 in a 400 client scrolls 50.
  if (row.top < 0)
    ScrollTo(FScroll + row.top);
  else if (row.bottom > client.bottom)
    ScrollTo(FScroll + row.bottom - client.bottom);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    // Posted by BoxProc after a box is left. The checks are dropped if the form has been hidden or
    // closed by the time it arrives.
    case kRunOwedChecks:
      if (::IsWindowVisible(FHandle) && !Closed()) FForm.RunOwedChecks();
      return 0;
    case WM_VSCROLL: {
      SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
      ::GetScrollInfo(ScrollBox1, SB_VERT, &info);
      const int step = Scale(look::kScrollStep);
      int position = FScroll;
      switch (LOWORD(wparam)) {
        case SB_LINEUP: position -= step; break;
        case SB_LINEDOWN: position += step; break;
        case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
        case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
        case SB_THUMBTRACK:
        // nTrackPos holds the full 32-bit position, unlike the 16-bit value in wparam.
        case SB_THUMBPOSITION: position = info.nTrackPos; break;
        case SB_TOP: position = 0; break;
        // nMax is past the last valid position; ScrollTo clamps it.
        case SB_BOTTOM: position = info.nMax; break;
      }
      ScrollTo(position);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // One notch up (delta 120) moves the content 3 steps up; a negative delta scrolls down.
      ScrollTo(FScroll - GET_WHEEL_DELTA_WPARAM(wparam) * kWheelLines * Scale(look::kScrollStep) /
                             WHEEL_DELTA);
      return 0;
  }
  return TWin32Form::HandleMessage(message, wparam, lparam);
}

void TForm1::Command(HWND control, WORD code) {
  if (control == Btn_Setup && code == BN_CLICKED) FForm.Btn_SetupClick();
  if (control == Btn_Back && code == BN_CLICKED) FForm.Btn_BackClick();
  if (control == Btn__CallHistoryFilePath && code == BN_CLICKED)
    FForm.Btn__CallHistoryFilePathClick();
  if (control == Btn_TestPort && code == STN_CLICKED) FForm.Btn_TestPortClick();
}

bool TForm1::CloseQuery() {
  bool can_close = true;
  // FormCloseQuery may clear can_close to keep the form open.
  FForm.FormCloseQuery(can_close);
  return can_close;
}

LRESULT CALLBACK TForm1::BoxProc(HWND box, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                 DWORD_PTR form_data) {
  auto* form = reinterpret_cast<TForm1*>(form_data);
  // Default processing runs first, so the box already has its new text and focus state when the
  // form reacts.
  const LRESULT result = ::DefSubclassProc(box, message, wparam, lparam);
  switch (message) {
    case WM_KEYUP: form->FForm.BoxKeyUp(form->ValueName(box)); break;
    case WM_SETFOCUS: form->ScrollIntoView(box); break;
    case WM_KILLFOCUS: {
      // Leaving means the focus moving to another control of the form; the
      // window only losing its activation (a message box, another program)
      // is no leaving. The check runs once the focus change is complete.
      HWND next = reinterpret_cast<HWND>(wparam);
      const bool left = next != nullptr && ::GetAncestor(next, GA_ROOT) == form->FHandle;
      // A true result means checks are owed. Posting runs them after the focus change has
      // finished, not inside it.
      if (left && form->FForm.BoxLeft(form->ValueName(box)))
        ::PostMessageW(form->FHandle, kRunOwedChecks, 0, 0);
      break;
    }
  }
  return result;
}

std::string TForm1::BoxText(const std::string& value_name) const {
  HWND box = Box(value_name);
  return box != nullptr ? WindowText(box) : std::string();
}

// Unknown names are ignored without error.
void TForm1::SetBoxText(const std::string& value_name, const std::string& text) {
  if (HWND box = Box(value_name)) {
    SetWindowTextUtf8(box, text);
    // The caret after the text, as after typing.
    const auto length = ::GetWindowTextLengthW(box);
    ::SendMessageW(box, EM_SETSEL, length, length);
  }
}

std::optional<std::string> TForm1::FocusedBox() const {
  const std::string name = ValueName(::GetFocus());
  if (name.empty()) return std::nullopt;
  return name;
}

void TForm1::FocusBox(const std::string& value_name) {
  if (HWND box = Box(value_name)) ::SetFocus(box);
}

void TForm1::ShowMessage(const std::string& text) {
  win32::ShowMessage(FHandle, text);
}

std::optional<std::string> TForm1::PickSaveFile() {
  // Once FSaveAnswered is set, the stored answer is returned without showing the dialog.
  if (FSaveAnswered) return FSaveAnswer;
  wchar_t file[MAX_PATH * 4] = L"";
  // The filter is pairs of NUL-ended strings closed by one more NUL. The std::string keeps the
  // embedded NULs through the conversion.
  const std::wstring filter =
      Wide(std::string(look::kFileFilterName) + '\0' + look::kFileFilterPattern + '\0' + '\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = FHandle;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = file;
  dialog.nMaxFile = static_cast<DWORD>(std::size(file));
  dialog.Flags = OFN_EXPLORER;
  // A cancelled or failed dialog gives nullopt.
  if (!::GetSaveFileNameW(&dialog)) return std::nullopt;
  return Utf8(file);
}

void TForm1::CloseAccepted() {
  // The result is recorded before the close request so that it is set when the form closes.
  FResult = "OK";
  RequestClose();
}

void TForm1::CloseCancelled() {
  FResult = "cancel";
  RequestClose();
}

}  // namespace zarvo::setup::win32
