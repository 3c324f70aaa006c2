// desktop_windows_win.cpp - the desktop's top-level windows and ending their programs.
//
// EnumWindows lists the windows, GetClassNameW reads each class name (up to
// 255 characters) and GetWindowThreadProcessId its process. A process is
// opened with full access and terminated with exit code 0; nothing waits
// for it to end.
#include <windows.h>

#include "platform/desktop_windows.h"
#include "platform/win32/win32_text.h"

namespace zarvo::platform {
namespace {

BOOL CALLBACK CollectWindow(HWND window, LPARAM context) {
  auto& windows = *reinterpret_cast<std::vector<TopLevelWindow>*>(context);
  wchar_t class_name[256];
  const int n = ::GetClassNameW(window, class_name, 256);
  DWORD process_id = 0;
  ::GetWindowThreadProcessId(window, &process_id);
  windows.push_back({win32::Utf8(std::wstring_view(class_name, n > 0 ? n : 0)), process_id});
  return TRUE;
}

class WindowsDesktop : public DesktopWindows {
 public:
  bool EnumerateTopLevelWindows(std::vector<TopLevelWindow>& windows) override {
    windows.clear();
    return ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows)) != 0;
  }

  void TerminateProcess(int64_t process_id) override {
    if (process_id <= 0 || static_cast<DWORD>(process_id) == ::GetCurrentProcessId()) return;
    const HANDLE process = ::OpenProcess(PROCESS_ALL_ACCESS, FALSE, static_cast<DWORD>(process_id));
    if (process == nullptr) return;
    ::TerminateProcess(process, 0);
    ::CloseHandle(process);
  }
};

}  // namespace

std::unique_ptr<DesktopWindows> OpenDesktopWindows() {
  return std::make_unique<WindowsDesktop>();
}

}  // namespace zarvo::platform
