// start_form_win.cpp - the start form's Win32 controls.
#include "setup/windows/start_form_win.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "setup/forms/form_texts.h"

namespace zarvo::setup::win32 {
namespace {

namespace look = forms::start_form;

// Shared style of the plain labels; SS_NOPREFIX shows an "&" in a text as itself instead of
// underlining the next letter.
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT | SS_NOPREFIX;

// Label3: each line followed by an empty line, the empty lines at most
// half as high, so that the eight lines fit the panel below the logo.
void DrawLabel3(HDC dc, RECT area) {
  // Measuring and drawing use the same flags, with DT_CALCRECT added for the measuring, so each
  // measured height is the height the line later takes when wrapped to the area's width.
  constexpr UINT kFormat = DT_RIGHT | DT_RTLREADING | DT_WORDBREAK | DT_NOPREFIX;
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  std::vector<std::wstring> lines;
  std::vector<int> heights;
  int total = 0;
  for (const char* text : texts::kStartLabel3Lines) {
    lines.push_back(Wide(text));
    RECT row = area;
    heights.push_back(::DrawTextW(dc, lines.back().c_str(), -1, &row, kFormat | DT_CALCRECT));
    total += heights.back();
  }
  const int count = static_cast<int>(lines.size());
  // The room left over is shared out after every line, capped at half a text line and never
  // negative: an area 200 high, lines totalling 120 and eight lines give (200 - 120) / 8 = 10,
  // which a 16-pixel font caps at 8.
  const int gap = std::clamp(static_cast<int>(area.bottom - area.top - total) / count, 0,
                             static_cast<int>(metrics.tmHeight) / 2);
  for (int i = 0; i < count; ++i) {
    RECT row{area.left, area.top, area.right, area.top + heights[i]};
    ::DrawTextW(dc, lines[i].c_str(), -1, &row, kFormat);
    area.top += heights[i] + gap;
  }
}

}  // namespace

// FForm is built with this view, and FForm.FormCreate runs only after every control exists, so the
// description can set their texts and states.
TForm2::TForm2(TSetupFlow& flow) : FForm(*this, flow) {
  CreateForm(forms::kSetupCaption, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
             WS_EX_DLGMODALFRAME, forms::kSetupClientSize, forms::kSetupFont, std::nullopt);
  FLogo = LoadPicture(look::kLogoPicture);
  FBanner = LoadPicture(look::kBannerPicture);

  // In tab order: the two choices (one stop), then the button.
  Rbtn_Default = Add(FHandle, L"BUTTON", look::Rbtn_Default,
                     WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, kRightToLeft);
  // Without WS_TABSTOP or WS_GROUP, Rbtn_Custom joins Rbtn_Default's group, and the WS_GROUP on
  // Btn_Install closes that group, so the arrow keys move between the two choices only.
  Rbtn_Custom =
      Add(FHandle, L"BUTTON", look::Rbtn_Custom, WS_VISIBLE | BS_AUTORADIOBUTTON, kRightToLeft);
  Btn_Install = Add(FHandle, L"BUTTON", look::Btn_Install,
                    WS_VISIBLE | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, kRightToLeft);
  for (HWND radio : {Rbtn_Default, Rbtn_Custom}) SetHandCursor(radio);
  ::SendMessageW(Rbtn_Default, BM_SETCHECK, BST_CHECKED, 0);

  Label1 = Add(FHandle, L"STATIC", look::Label1, kLabel | SS_CENTERIMAGE, kRightToLeft);
  Lab_Notice = Add(FHandle, L"STATIC", look::Lab_Notice, kLabel | SS_CENTERIMAGE, kRightToLeft);
  SetTextColour(Lab_Notice, look::kNoticeColour);

  // Panel1's colour is recorded for the panel, so the controls placed on it take that colour as
  // their background.
  Panel1 = AddPanel(FHandle, look::Panel1, look::kPanelColour);
  Image2 = Add(Panel1, L"STATIC", look::Image2, WS_VISIBLE | SS_OWNERDRAW);
  Label2 = Add(Panel1, L"STATIC", look::Label2, kLabel | SS_CENTERIMAGE, kRightToLeft);
  Label5 = Add(Panel1, L"STATIC", look::Label5, kLabel | SS_CENTERIMAGE, kRightToLeft);
  // SS_NOTIFY makes the static report clicks to the form through WM_COMMAND.
  LinkLabel1 = Add(Panel1, L"STATIC", look::LinkLabel1,
                   WS_VISIBLE | SS_RIGHT | SS_NOPREFIX | SS_CENTERIMAGE | SS_NOTIFY);
  SetTextColour(LinkLabel1, look::kLinkColour);
  SetHandCursor(LinkLabel1);
  Label3 = Add(Panel1, L"STATIC", look::Label3, WS_VISIBLE | SS_OWNERDRAW);
  Image1 = Add(FHandle, L"STATIC", look::Image1, WS_VISIBLE | SS_OWNERDRAW);

  FForm.FormCreate();
  ::SetFocus(Rbtn_Default);
}

// The pictures are freed here; the base destructor runs after this and destroys the window and its
// controls.
TForm2::~TForm2() {
  if (FLogo != nullptr) ::DeleteObject(FLogo);
  if (FBanner != nullptr) ::DeleteObject(FBanner);
}

void TForm2::Command(HWND control, WORD code) {
  if (code != BN_CLICKED) return;
  // The arrows between the choices click them too.
  if (control == Rbtn_Default) FForm.Rbtn_DefaultClick();
  if (control == Rbtn_Custom) FForm.Rbtn_CustomClick();
  if (control == Btn_Install) FForm.Btn_InstallClick();
}

// The pictures and Label3 are filled with the brush the form returns for WM_CTLCOLORSTATIC, so
// they match the panel or form they stand on; true tells the form the item is drawn.
bool TForm2::DrawItem(const DRAWITEMSTRUCT& item) {
  if (item.hwndItem == Image1 || item.hwndItem == Image2) {
    ::FillRect(item.hDC, &item.rcItem,
               reinterpret_cast<HBRUSH>(::SendMessageW(FHandle, WM_CTLCOLORSTATIC,
                                                       reinterpret_cast<WPARAM>(item.hDC),
                                                       reinterpret_cast<LPARAM>(item.hwndItem))));
    DrawPicture(item.hDC, item.hwndItem == Image1 ? FBanner : FLogo, item.rcItem);
    return true;
  }
  if (item.hwndItem == Label3) {
    ::FillRect(item.hDC, &item.rcItem,
               reinterpret_cast<HBRUSH>(::SendMessageW(FHandle, WM_CTLCOLORSTATIC,
                                                       reinterpret_cast<WPARAM>(item.hDC),
                                                       reinterpret_cast<LPARAM>(item.hwndItem))));
    // An owner-drawn static's DC does not carry the control's font, so the font set on Label3 is
    // selected for the drawing and the old one is put back afterwards.
    HGDIOBJ old =
        ::SelectObject(item.hDC, reinterpret_cast<HFONT>(::SendMessageW(Label3, WM_GETFONT, 0, 0)));
    ::SetBkMode(item.hDC, TRANSPARENT);
    DrawLabel3(item.hDC, item.rcItem);
    ::SelectObject(item.hDC, old);
    return true;
  }
  return false;
}

// can_close starts true; the description may clear it to keep the form open.
bool TForm2::CloseQuery() {
  bool can_close = true;
  FForm.FormCloseQuery(can_close);
  return can_close;
}

bool TForm2::DefaultSelected() const {
  return ::SendMessageW(Rbtn_Default, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TForm2::ShowNotice(bool shown) {
  ::ShowWindow(Lab_Notice, shown ? SW_SHOW : SW_HIDE);
}

// The shield state is kept because InstallShowsShield reports it from FShield, not from the
// button.
void TForm2::SetInstallButton(const char* text, bool shield) {
  FShield = shield;
  ::SendMessageW(Btn_Install, BCM_SETSHIELD, 0, shield ? TRUE : FALSE);
  SetWindowTextUtf8(Btn_Install, text);
}

// FAccepted is set first; RequestClose sends WM_CLOSE synchronously, so the close query has run by
// the time this returns.
void TForm2::CloseAccepted() {
  FAccepted = true;
  RequestClose();
}

}  // namespace zarvo::setup::win32
