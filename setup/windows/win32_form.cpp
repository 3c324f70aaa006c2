// win32_form.cpp - the Win32 forms' shared machinery: placing, fonts, colours, panels, DPI and the
// modal loop.
#include "setup/windows/win32_form.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/win32/win32_text.h"

namespace zarvo::setup::win32 {
namespace {

constexpr wchar_t kFormClass[] = L"ZarvoSetupForm";
constexpr wchar_t kPanelClass[] = L"ZarvoSetupPanel";
// U+202B, right-to-left embedding: a message text that starts with it is shown right to left.
constexpr char kRightToLeftEmbedding[] = "\u202B";
// Id of the hand-cursor subclass; setting it again on a control replaces the earlier one rather
// than stacking a second.
constexpr UINT_PTR kHandCursorSubclass = 1;
// Control ids start above IDOK and IDCANCEL, which the dialog navigation
// sends for Enter and Escape.
constexpr int kFirstControlId = 100;

UINT SystemDpi() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// GetDpiForWindow exists from Windows 10 on; older systems (and older
// Wine) scale with the system's DPI.
UINT WindowDpi(HWND window) {
  using TGetDpiForWindow = UINT(WINAPI*)(HWND);
  // Looked up once, on the first call; null where user32 lacks the function.
  static const auto get = reinterpret_cast<TGetDpiForWindow>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  const UINT dpi = get != nullptr && window != nullptr ? get(window) : 0;
  return dpi != 0 ? dpi : SystemDpi();
}

// Packs a colour as 0xRRGGBB for the brush cache: {255, 128, 0} gives 0xFF8000.
uint32_t ColourKey(forms::TColour c) {
  return uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
}

LRESULT CALLBACK HandCursorProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                DWORD_PTR) {
  // Answering TRUE stops the default handling, which would set the class's arrow cursor again.
  if (message == WM_SETCURSOR) {
    ::SetCursor(::LoadCursorW(nullptr, reinterpret_cast<const wchar_t*>(IDC_HAND)));
    return TRUE;
  }
  return ::DefSubclassProc(window, message, wparam, lparam);
}

void RegisterClasses() {
  // Registers at most once per process; the flag is set before the calls, so a failed registration
  // is not tried again.
  static bool registered = false;
  if (registered) return;
  registered = true;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS |
                                                     ICC_BAR_CLASSES | ICC_TAB_CLASSES};
  ::InitCommonControlsEx(&controls);
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpszClassName = kFormClass;
  form.hInstance = ::GetModuleHandleW(nullptr);
  form.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<const wchar_t*>(IDC_ARROW));
  form.hIcon = ::LoadIconW(nullptr, reinterpret_cast<const wchar_t*>(IDI_APPLICATION));
  // Messages sent during CreateWindowExW, before GWLP_USERDATA and the real procedure are set, get
  // the default handling.
  form.lpfnWndProc = ::DefWindowProcW;  // replaced per window
  ::RegisterClassExW(&form);
  WNDCLASSEXW panel = form;
  panel.lpszClassName = kPanelClass;
  panel.hIcon = nullptr;
  ::RegisterClassExW(&panel);
}

}  // namespace

std::wstring Wide(std::string_view utf8) {
  return platform::win32::Wide(utf8);
}

std::string Utf8(std::wstring_view wide) {
  return platform::win32::Utf8(wide);
}

std::string WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  // One more character for the terminator; the string is cut to what was copied, which may be less
  // if the text changed, and to nothing when the call fails.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(copied, 0)));
  return Utf8(text);
}

void SetWindowTextUtf8(HWND window, const std::string& text) {
  ::SetWindowTextW(window, Wide(text).c_str());
}

COLORREF ToColorRef(const forms::TColour& colour) {
  return RGB(colour.Red, colour.Green, colour.Blue);
}

forms::TColour SystemColour(int index) {
  const COLORREF colour = ::GetSysColor(index);
  return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

void ShowMessage(HWND owner, const std::string& text) {
  // Task modal: with no owner, every top-level window of the thread is disabled while the box is
  // up.
  UINT style = MB_OK | MB_TASKMODAL;
  if (text.starts_with(kRightToLeftEmbedding)) style |= MB_RTLREADING | MB_RIGHT;
  wchar_t caption[MAX_PATH] = L"";
  ::GetModuleFileNameW(nullptr, caption, MAX_PATH);
  std::wstring title = caption;
  // The title is the program's file name without its folder and ".exe", so "C:\x\Setup.exe" gives
  // "Setup"; with no separator, npos + 1 wraps to 0 and the whole name stays.
  title = title.substr(title.find_last_of(L"\\/") + 1);
  if (title.ends_with(L".exe")) title.resize(title.size() - 4);
  ::MessageBoxW(owner, Wide(text).c_str(), title.c_str(), style);
}

void ShowErrorBox(HWND owner, const std::string& text) {
  ::MessageBoxW(owner, Wide(text).c_str(), L"Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

// Returns null when no resource has that name; the caller frees the bitmap with DeleteObject.
HBITMAP LoadPicture(const char* name) {
  // "logo.png" is the resource "LOGO_PNG".
  std::wstring resource = Wide(name);
  for (wchar_t& c : resource) c = c == L'.' ? L'_' : static_cast<wchar_t>(::towupper(c));
  return static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), resource.c_str(),
                                           IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

// Fills the width first and falls back to the height: a 200 by 100 bitmap in a 100 by 80 area is
// drawn 100 by 50, 15 pixels down; in a 100 by 30 area it becomes 60 by 30, 20 pixels in.
void DrawPicture(HDC dc, HBITMAP picture, const RECT& area) {
  BITMAP info{};
  if (picture == nullptr || ::GetObjectW(picture, sizeof info, &info) == 0) return;
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (info.bmWidth <= 0 || info.bmHeight <= 0) return;
  // Kept in proportion: the smaller of the two scales.
  int w = width, h = MulDiv(info.bmHeight, width, info.bmWidth);
  if (h > height) {
    h = height;
    w = MulDiv(info.bmWidth, height, info.bmHeight);
  }
  HDC source = ::CreateCompatibleDC(dc);
  // The bitmap is selected out again before DeleteDC, leaving it free to be selected into another
  // DC on the next draw.
  HGDIOBJ old = ::SelectObject(source, picture);
  ::SetStretchBltMode(dc, HALFTONE);
  ::SetBrushOrgEx(dc, 0, 0, nullptr);
  ::StretchBlt(dc, area.left + (width - w) / 2, area.top + (height - h) / 2, w, h, source, 0, 0,
               info.bmWidth, info.bmHeight, SRCCOPY);
  ::SelectObject(source, old);
  ::DeleteDC(source);
}

// Clearing GWLP_USERDATA before DestroyWindow sends the messages of the destruction to
// DefWindowProcW instead of this half-destroyed object; fonts and brushes are deleted only once no
// control uses them.
TWin32Form::~TWin32Form() {
  for (const TPlaced& placed : FPlaced) {
    ::RemovePropW(placed.Handle, kControlNameProperty);
    // GlobalDeleteAtom drops the reference that GlobalAddAtomW took in Add; the atom table is
    // shared by the whole system.
    if (placed.NameAtom != 0) ::GlobalDeleteAtom(placed.NameAtom);
  }
  if (FHandle != nullptr) {
    ::SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
    ::DestroyWindow(FHandle);
  }
  for (auto& [key, font] : FFonts) ::DeleteObject(font);
  for (auto& [key, brush] : FBrushes) ::DeleteObject(brush);
}

HWND TWin32Form::Control(std::string_view name) const {
  for (const TPlaced& placed : FPlaced)
    if (placed.Name == name) return placed.Handle;
  return nullptr;
}

// Reads the name back from the atom that Add stored on the control, so it needs only the handle,
// not the form; empty when the control has no such property.
std::string PlacedControlName(HWND control) {
  const auto atom =
      static_cast<ATOM>(reinterpret_cast<UINT_PTR>(::GetPropW(control, kControlNameProperty)));
  wchar_t name[256];
  const UINT length = atom != 0 ? ::GlobalGetAtomNameW(atom, name, 256) : 0;
  return Utf8(std::wstring_view(name, length));
}

std::string TWin32Form::NameOf(HWND control) const {
  for (const TPlaced& placed : FPlaced)
    if (placed.Handle == control) return placed.Name;
  return {};
}

// Runs until the WM_CLOSE handling sets FClosed; a refused close keeps the loop going.
void TWin32Form::RunModal() {
  ::ShowWindow(FHandle, SW_SHOW);
  ::SetForegroundWindow(FHandle);
  MSG message;
  while (!FClosed) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    // GetMessageW returns 0 for WM_QUIT and -1 on failure; only a real quit is posted again, with
    // its exit code, so the outer loop ends too.
    if (got <= 0) {
      // The program is ending: leave the quit for the outer loop.
      if (got == 0) ::PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    // Tab, the arrows between radio buttons, Escape (IDCANCEL).
    if (::IsDialogMessageW(FHandle, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// The size is first scaled by the system DPI and the form centred in the primary monitor's work
// area; if the window's own DPI differs, it is resized with its corner kept: a 400 by 300 client
// at 144 dots per inch becomes 600 by 450 before the frame.
void TWin32Form::CreateForm(const std::string& caption, DWORD style, DWORD ex_style,
                            forms::TSize client, const forms::TFont& font,
                            std::optional<forms::TColour> background) {
  RegisterClasses();
  FFont = font;
  // The monitor the form will open on decides its first DPI.
  POINT origin{0, 0};
  HMONITOR monitor = ::MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{sizeof info, {}, {}, 0};
  ::GetMonitorInfoW(monitor, &info);
  FDpi = SystemDpi();
  RECT frame{0, 0, Scale(client.Width), Scale(client.Height)};
  ::AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  const RECT& work = info.rcWork;
  // WS_EX_CONTROLPARENT lets the dialog navigation tab into the form's children; GWLP_USERDATA is
  // set before the procedure, so WindowProc finds the form on its first message.
  FHandle = ::CreateWindowExW(ex_style | WS_EX_CONTROLPARENT, kFormClass, Wide(caption).c_str(),
                              style, work.left + (work.right - work.left - width) / 2,
                              work.top + (work.bottom - work.top - height) / 2, width, height,
                              nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ::SetWindowLongPtrW(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
  // Without a background, the form and its controls paint with the button-face colour.
  if (background) FBackgrounds[FHandle] = *background;
  ::SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Font(font)), FALSE);
  const UINT actual = WindowDpi(FHandle);
  if (actual != FDpi) {
    FDpi = actual;
    RECT scaled{0, 0, Scale(client.Width), Scale(client.Height)};
    ::AdjustWindowRectEx(&scaled, style, FALSE, ex_style);
    ::SetWindowPos(FHandle, nullptr, 0, 0, scaled.right - scaled.left, scaled.bottom - scaled.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Ids run from 100 in the order controls are added and are unique within a form; FPlaced keeps the
// unscaled rectangle and font so PlaceAll can place the control again at a new DPI.
HWND TWin32Form::Add(HWND parent, const wchar_t* cls, const forms::TControlLook& look, DWORD style,
                     DWORD ex_style) {
  const RECT r = ScaledRect(look.Rect);
  const int id = kFirstControlId + static_cast<int>(FPlaced.size());
  HWND control = ::CreateWindowExW(
      ex_style, cls, (look.Text != nullptr ? Wide(look.Text) : std::wstring()).c_str(),
      WS_CHILD | style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font(look.Font)), FALSE);
  // The name goes on the control as an atom property for PlacedControlName; if the atom cannot be
  // made, the control has no property and NameAtom stays 0.
  const ATOM name_atom = ::GlobalAddAtomW(Wide(look.Name).c_str());
  if (name_atom != 0)
    ::SetPropW(control, kControlNameProperty,
               reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(name_atom)));
  FPlaced.push_back({control, look.Name, look.Rect, look.Font, name_atom});
  return control;
}

HWND TWin32Form::AddPanel(HWND parent, const forms::TControlLook& look, forms::TColour colour,
                          DWORD style) {
  // WS_EX_CONTROLPARENT lets Tab reach the panel's controls; the panel procedure and recorded
  // colour make the panel paint its own background and pass its children's notifications on.
  HWND panel =
      Add(parent, kPanelClass, look, WS_VISIBLE | WS_CLIPSIBLINGS | style, WS_EX_CONTROLPARENT);
  ::SetWindowLongPtrW(panel, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(panel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PanelProc));
  FBackgrounds[panel] = colour;
  return panel;
}

// Every entry for the control gets the new unscaled rectangle, so a later PlaceAll keeps the new
// place.
void TWin32Form::Replace(HWND control, const forms::TRect& rect) {
  for (TPlaced& placed : FPlaced)
    if (placed.Handle == control) placed.Rect = rect;
  const RECT r = ScaledRect(rect);
  ::SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32Form::SetTextColour(HWND control, forms::TColour colour) {
  FTextColours[control] = colour;
}

void TWin32Form::SetHandCursor(HWND control) {
  ::SetWindowSubclass(control, &HandCursorProc, kHandCursorSubclass, 0);
}

// MulDiv rounds to nearest: 10 at 144 dots per inch is 15, and 13 at 120 is 16.25, so 16.
int TWin32Form::Scale(int pixels) const {
  return ::MulDiv(pixels, static_cast<int>(FDpi), 96);
}

RECT TWin32Form::ScaledRect(const forms::TRect& rect) const {
  // Right and bottom are scaled as edges, not as width and height, so two rectangles that share an
  // edge still share it after rounding.
  return {Scale(rect.Left), Scale(rect.Top), Scale(rect.Right()), Scale(rect.Bottom())};
}

// Synchronous: WM_CLOSE, and with it CloseQuery, has run before this returns.
void TWin32Form::RequestClose() {
  ::SendMessageW(FHandle, WM_CLOSE, 0, 0);
}

HFONT TWin32Form::Font(const forms::TFont& font) {
  // A negative height asks GDI for the character height rather than the cell height; fonts are
  // cached by family, scaled height and weight, and all of them live until the destructor,
  // including those made for an earlier DPI.
  const int height = -Scale(font.Pixels);
  const auto key = std::make_tuple(std::string(font.Family), height, font.Bold);
  auto found = FFonts.find(key);
  if (found != FFonts.end()) return found->second;
  HFONT created =
      ::CreateFontW(height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                    DEFAULT_PITCH | FF_DONTCARE, Wide(font.Family).c_str());
  FFonts.emplace(key, created);
  return created;
}

HBRUSH TWin32Form::Brush(forms::TColour colour) {
  // Brushes are cached by colour and live until the destructor, so a handle returned for a
  // WM_CTLCOLOR message stays valid.
  auto found = FBrushes.find(ColourKey(colour));
  if (found != FBrushes.end()) return found->second;
  HBRUSH brush = ::CreateSolidBrush(ToColorRef(colour));
  FBrushes.emplace(ColourKey(colour), brush);
  return brush;
}

// Walks up from the window through its parents to the first one with a recorded colour, stopping
// at the form; empty when none has one.
std::optional<forms::TColour> TWin32Form::BackgroundOf(HWND window) const {
  // A control stands on its panel's colour.
  for (HWND w = window; w != nullptr; w = ::GetParent(w)) {
    const auto found = FBackgrounds.find(w);
    if (found != FBackgrounds.end()) return found->second;
    if (w == FHandle) break;
  }
  return std::nullopt;
}

// Answers WM_CTLCOLORSTATIC and WM_CTLCOLORBTN: sets any recorded text colour and the background
// colour on the DC and returns the brush the control fills with.
LRESULT TWin32Form::ColourControl(HDC dc, HWND control) {
  const auto text = FTextColours.find(control);
  if (text != FTextColours.end()) ::SetTextColor(dc, ToColorRef(text->second));
  const auto background = BackgroundOf(control);
  if (!background) {
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
  }
  ::SetBkColor(dc, ToColorRef(*background));
  return reinterpret_cast<LRESULT>(Brush(*background));
}

// After a DPI change, every placed control is moved and sized from its unscaled rectangle and
// given its font at the new size; Relayout then lets the form redo what it places itself.
void TWin32Form::PlaceAll() {
  ::SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Font(FFont)), FALSE);
  for (const TPlaced& placed : FPlaced) {
    const RECT r = ScaledRect(placed.Rect);
    ::SetWindowPos(placed.Handle, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(placed.Handle, WM_SETFONT, reinterpret_cast<WPARAM>(Font(placed.Font)), TRUE);
  }
  Relayout();
  ::InvalidateRect(FHandle, nullptr, TRUE);
}

LRESULT TWin32Form::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    // The form's own font: the one its controls take unless told otherwise.
    case WM_SETFONT: FOwnFont = reinterpret_cast<HFONT>(wparam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(FOwnFont);
    // A close that CloseQuery allows only hides the form and sets FClosed, which ends RunModal;
    // once the form is closed, further closes are ignored.
    case WM_CLOSE:
      if (!FClosed && CloseQuery()) {
        FClosed = true;
        ::ShowWindow(FHandle, SW_HIDE);
      }
      return 0;
    case WM_COMMAND:
      // An lparam of 0 means the command came from no control, as the IDOK and IDCANCEL of the
      // dialog navigation do.
      if (lparam == 0) {
        // Escape in the dialog navigation closes the form; Enter presses
        // nothing (the forms have no default button).
        if (LOWORD(wparam) == IDCANCEL) RequestClose();
        return 0;
      }
      Command(reinterpret_cast<HWND>(lparam), HIWORD(wparam));
      return 0;
    case WM_DRAWITEM:
      if (DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam))) return TRUE;
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return ColourControl(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_ERASEBKGND: {
      RECT area;
      ::GetClientRect(FHandle, &area);
      const auto background = BackgroundOf(FHandle);
      ::FillRect(reinterpret_cast<HDC>(wparam), &area,
                 background ? Brush(*background) : ::GetSysColorBrush(COLOR_BTNFACE));
      return TRUE;
    }
    case WM_DPICHANGED: {
      // The new DPI is in the high word; the window takes the suggested rectangle before its
      // controls are placed again.
      FDpi = HIWORD(wparam);
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(FHandle, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      PlaceAll();
      return 0;
    }
  }
  return ::DefWindowProcW(FHandle, message, wparam, lparam);
}

LRESULT CALLBACK TWin32Form::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* form = reinterpret_cast<TWin32Form*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  return form->HandleMessage(message, wparam, lparam);
}

LRESULT CALLBACK TWin32Form::PanelProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* form = reinterpret_cast<TWin32Form*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  // Panels forward their children's notifications, wheel and scroll messages to the form, so the
  // form's HandleMessage, which a derived form may override, handles them as if the controls stood
  // on the form.
  switch (message) {
    // AddPanel recorded the panel's own colour, so BackgroundOf finds it on the first step.
    case WM_ERASEBKGND: {
      RECT area;
      ::GetClientRect(window, &area);
      ::FillRect(reinterpret_cast<HDC>(wparam), &area, form->Brush(*form->BackgroundOf(window)));
      return TRUE;
    }
    // The controls' notifications go to the form.
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_NOTIFY:
    case WM_MOUSEWHEEL:
    case WM_VSCROLL: return ::SendMessageW(form->FHandle, message, wparam, lparam);
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace zarvo::setup::win32
