// forms_driver.cpp - zarvo-forms-driver.exe: acts on the setup's windows from outside, as a
// user would, for the smoke test's forms run.
//
//   zarvo-forms-driver STEP...
//     click NAME        presses the button or radio button of that name
//     set NAME TEXT     puts TEXT into the box of that name and reads it back
//
// NAME is the name the form's code gives a control (Rbtn_Custom, Txt_Port,
// Btn_Setup), read from the property each placed control carries. Each
// step waits up to 60 s for a visible, enabled control of that name in any
// top-level window, so a step may name a form that is still to open. Exit
// code 0 when every step was done, 1 with the step that was not on stderr.
#include <windows.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "setup/windows/win32_form.h"

namespace {

using zarvo::setup::win32::PlacedControlName;
using zarvo::setup::win32::Utf8;
using zarvo::setup::win32::Wide;

struct TSearch {
  std::string name;
  HWND found = nullptr;
};

BOOL CALLBACK MatchChild(HWND window, LPARAM lparam) {
  auto& search = *reinterpret_cast<TSearch*>(lparam);
  if (::IsWindowVisible(window) && ::IsWindowEnabled(window) &&
      PlacedControlName(window) == search.name) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK SearchTopLevel(HWND window, LPARAM lparam) {
  if (!::IsWindowVisible(window)) return TRUE;
  ::EnumChildWindows(window, &MatchChild, lparam);
  return reinterpret_cast<TSearch*>(lparam)->found == nullptr;
}

HWND WaitForControl(const std::string& name) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  do {
    TSearch search{name};
    ::EnumWindows(&SearchTopLevel, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < give_up);
  return nullptr;
}

// The text of a window of another process (WM_GETTEXT is carried across).
std::string TextOf(HWND window) {
  wchar_t text[1024];
  DWORD_PTR length = 0;
  if (::SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 5000, &length) == 0)
    return {};
  return Utf8(std::wstring_view(text, length));
}

bool Click(HWND control) {
  // Posted: the click may open a modal form or message box, which would
  // hold a sent message until it closes.
  return ::PostMessageW(control, BM_CLICK, 0, 0) != 0;
}

bool Set(HWND control, const std::string& text) {
  const std::wstring wide = Wide(text);
  DWORD_PTR ignored = 0;
  if (::SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()),
                            SMTO_ABORTIFHUNG, 5000, &ignored) == 0)
    return false;
  return TextOf(control) == text;
}

int Fail(const std::string& step) {
  std::cerr << "zarvo-forms-driver: could not " << step << std::endl;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Fail("run: no steps given (click NAME, set NAME TEXT)");
  for (size_t i = 0; i < args.size();) {
    const std::string& verb = args[i];
    const size_t operands = verb == "click" ? 1 : verb == "set" ? 2 : 0;
    if (operands == 0 || i + operands >= args.size())
      return Fail("read the step \"" + verb + "\" (click NAME, set NAME TEXT)");
    const std::string& name = args[i + 1];
    const std::string step = verb + " " + name + (operands == 2 ? " " + args[i + 2] : "");
    HWND control = WaitForControl(name);
    if (control == nullptr) return Fail(step + ": no such control showed within 60 s");
    if (!(verb == "click" ? Click(control) : Set(control, args[i + 2]))) return Fail(step);
    std::cout << "zarvo-forms-driver: " << step << std::endl;
    i += 1 + operands;
  }
  return 0;
}
