// desktop_windows.h - the top-level windows of the desktop and ending their programs.
//
// The setup ends every running log viewer (window class "TFrmLog") before
// it starts. Windows: EnumWindows, GetClassName, GetWindowThreadProcessId,
// TerminateProcess. Linux: the X11 display, when there is one; a window's
// process is the one the X server reports for the connection that made it
// (never the window's own claim), and 0 when the server cannot tell.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zarvo::platform {

struct TopLevelWindow {
  std::string class_name;
  // The owning process; 0 when it is not known (or not on this machine).
  int64_t process_id = 0;
};

class DesktopWindows {
 public:
  virtual ~DesktopWindows() = default;
  // False when the windows cannot be enumerated. No desktop at all is no
  // failure: there are no windows then.
  virtual bool EnumerateTopLevelWindows(std::vector<TopLevelWindow>& windows) = 0;
  // Ends the process (Windows: exit code 0; Linux: SIGTERM) without
  // waiting; errors are ignored. Never ends this program itself.
  virtual void TerminateProcess(int64_t process_id) = 0;
};

std::unique_ptr<DesktopWindows> OpenDesktopWindows();

}  // namespace zarvo::platform
