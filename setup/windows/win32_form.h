// win32_form.h - what the setup's three Win32 windows share: places, fonts and colours from the
// forms' descriptions, scaled with the window's DPI, panels, message boxes and the modal loop.
//
// A form keeps every control it places with its rectangle and font from the
// description, so that a change of DPI (a move to another monitor) lays the
// whole form out again. Panels are child windows filled with a colour that
// pass their controls' notifications on to the form, so a form handles all
// of them in one place. Message boxes are the simple kind with one OK
// button; a Persian one (its text begins with U+202B) reads right to left.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/forms/form_looks.h"

namespace zarvo::setup::win32 {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);
// The text of a window, as UTF-8.
std::string WindowText(HWND window);
void SetWindowTextUtf8(HWND window, const std::string& text);
COLORREF ToColorRef(const forms::TColour& colour);
// One of the system's colours (COLOR_BTNFACE, ...).
forms::TColour SystemColour(int index);

// Simple modal boxes with one OK button, owned by `owner` (may be null).
void ShowMessage(HWND owner, const std::string& text);
void ShowErrorBox(HWND owner, const std::string& text);

// The setup's pictures, by file name in setup/resources ("logo.png"): the
// program's BITMAP resources, made from them at build time.
HBITMAP LoadPicture(const char* name);
// Draws `picture` into `area`, centred and kept in proportion.
void DrawPicture(HDC dc, HBITMAP picture, const RECT& area);

// Persian controls: mirrored (a radio button's circle on the right, the
// text from the right edge), which also makes them read right to left;
// WS_EX_RTLREADING on a mirrored control would turn the reading order back.
inline constexpr DWORD kRightToLeft = WS_EX_LAYOUTRTL;

// Each placed control carries its name in this window property, as a
// global atom, so that a program outside (an automation tool, the smoke
// test's driver) finds a control by the name the form's code uses.
inline constexpr wchar_t kControlNameProperty[] = L"ZarvoControlName";
// The name a placed control carries; empty for any other window. Works on
// the windows of other processes.
std::string PlacedControlName(HWND control);

// Ids of the form's own messages.
inline constexpr UINT kRunOwedChecks = WM_APP + 1;

class TWin32Form {
 public:
  TWin32Form() = default;
  virtual ~TWin32Form();
  TWin32Form(const TWin32Form&) = delete;
  TWin32Form& operator=(const TWin32Form&) = delete;

  HWND Handle() const { return FHandle; }
  // A control placed by the form, by its name; null when there is none.
  HWND Control(std::string_view name) const;
  // The name of a placed control; empty when it is none of the form's.
  std::string NameOf(HWND control) const;
  // Shows the form and runs its messages until it has closed.
  void RunModal();
  bool Closed() const { return FClosed; }
  UINT Dpi() const { return FDpi; }

 protected:
  // Creates the top-level window with a client area of `client` pixels (at
  // 96 dots per inch), centred on the monitor's work area; its background
  // is the system's dialog colour unless `background` says otherwise.
  void CreateForm(const std::string& caption, DWORD style, DWORD ex_style, forms::TSize client,
                  const forms::TFont& font, std::optional<forms::TColour> background);
  // Places a control of window class `cls` in `parent` as `look` says:
  // name, rectangle, text, font.
  HWND Add(HWND parent, const wchar_t* cls, const forms::TControlLook& look, DWORD style,
           DWORD ex_style = 0);
  // A child window filled with `colour` that passes its controls'
  // notifications on to the form.
  HWND AddPanel(HWND parent, const forms::TControlLook& look, forms::TColour colour,
                DWORD style = 0);
  // Moves a placed control to a new rectangle (at 96 dots per inch).
  void Replace(HWND control, const forms::TRect& rect);
  void SetTextColour(HWND control, forms::TColour colour);
  // The hand cursor over `control`.
  void SetHandCursor(HWND control);
  int Scale(int pixels) const;
  RECT ScaledRect(const forms::TRect& rect) const;
  // Asks the form to close, as the close box does.
  void RequestClose();

  // What the form does with a message; the default handles colours,
  // panels, DPI changes and closing.
  virtual LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // A notification (BN_CLICKED, EN_CHANGE, ...) of a placed control.
  virtual void Command(HWND /*control*/, WORD /*code*/) {}
  // Draws an owner-drawn control; false when it is none of this form's.
  virtual bool DrawItem(const DRAWITEMSTRUCT& /*item*/) { return false; }
  // Whether the form may close now (close box, Alt+F4, Escape, a button).
  virtual bool CloseQuery() { return true; }
  // After a change of DPI the controls are placed again; a form with more
  // to do (a scroll range) does it here.
  virtual void Relayout() {}

  HWND FHandle = nullptr;

 private:
  struct TPlaced {
    HWND Handle;
    std::string Name;
    forms::TRect Rect;
    forms::TFont Font;
    ATOM NameAtom;
  };
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  HFONT Font(const forms::TFont& font);
  HBRUSH Brush(forms::TColour colour);
  std::optional<forms::TColour> BackgroundOf(HWND window) const;
  LRESULT ColourControl(HDC dc, HWND control);
  void PlaceAll();

  UINT FDpi = 96;
  forms::TFont FFont;
  HFONT FOwnFont = nullptr;
  std::vector<TPlaced> FPlaced;
  std::map<std::tuple<std::string, int, bool>, HFONT> FFonts;
  std::map<uint32_t, HBRUSH> FBrushes;
  std::map<HWND, forms::TColour> FBackgrounds;
  std::map<HWND, forms::TColour> FTextColours;
  bool FClosed = false;
};

}  // namespace zarvo::setup::win32
