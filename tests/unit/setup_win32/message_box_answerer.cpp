// message_box_answerer.cpp - a thread that presses OK on the process's message boxes.
#include "tests/unit/setup_win32/message_box_answerer.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "setup/windows/win32_form.h"

namespace zarvo::setup::win32test {
namespace {

// The text control of a message box.
constexpr int kMessageTextId = 0xFFFF;

// Carries data in and out of the EnumWindows callback: the process id to match, and the matching
// windows found.
struct TFound {
  DWORD Process;
  std::vector<HWND> Boxes;
};

// Keeps the visible top-level windows of this process whose class is "#32770", the system dialog
// class that message boxes use. It always returns TRUE, so enumeration covers every window.
BOOL CALLBACK CollectBox(HWND window, LPARAM data) {
  auto* found = reinterpret_cast<TFound*>(data);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  // The 16-character buffer includes the terminator; a longer class name is truncated and cannot
  // equal "#32770".
  wchar_t cls[16] = L"";
  ::GetClassNameW(window, cls, 16);
  if (process == found->Process && std::wstring(cls) == L"#32770" && ::IsWindowVisible(window))
    found->Boxes.push_back(window);
  return TRUE;
}

}  // namespace

// The thread starts at construction. FThread is declared last, so every member Watch uses is
// already constructed when the thread starts.
MessageBoxAnswerer::MessageBoxAnswerer() : FThread([this] { Watch(); }) {}

// Sets the flag, then joins; the loop sees the flag after at most one 20 ms sleep.
MessageBoxAnswerer::~MessageBoxAnswerer() {
  FStop = true;
  FThread.join();
}

std::vector<std::string> MessageBoxAnswerer::Take() {
  std::lock_guard lock(FMutex);
  // Under the lock, hands back the collected texts and leaves an empty vector in their place.
  return std::exchange(FTexts, {});
}

void MessageBoxAnswerer::Watch() {
  while (!FStop) {
    TFound found{::GetCurrentProcessId(), {}};
    ::EnumWindows(&CollectBox, reinterpret_cast<LPARAM>(&found));
    for (HWND box : found.Boxes) {
      // A box already answered may still be open on the next scan, so it is skipped rather than
      // counted twice.
      if (std::find(FAnswered.begin(), FAnswered.end(), box) != FAnswered.end()) continue;
      HWND text = ::GetDlgItem(box, kMessageTextId);
      // A dialog without the message text control is not recorded, so each later scan checks it
      // again.
      if (text == nullptr) continue;
      FAnswered.push_back(box);
      {
        std::lock_guard lock(FMutex);
        FTexts.push_back(win32::WindowText(text));
      }
      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    // A closed box's handle may come back for a new one.
    std::erase_if(FAnswered, [](HWND box) { return !::IsWindow(box); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace zarvo::setup::win32test
