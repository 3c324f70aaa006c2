// fake_desktop.h - the desktop as the log-viewer sweep sees it, without a display.
//
// The test lists the top-level windows there are (or makes the listing
// fail) and reads back which processes the sweep ended.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/desktop_windows.h"

namespace zarvo::fakes {

class FakeDesktop : public platform::DesktopWindows {
 public:
  bool EnumerateTopLevelWindows(std::vector<platform::TopLevelWindow>& list) override {
    list = windows;
    return enumerates;
  }
  void TerminateProcess(int64_t process_id) override { terminated.push_back(process_id); }

  std::vector<platform::TopLevelWindow> windows;
  // False makes the listing fail (after handing over `windows`).
  bool enumerates = true;
  std::vector<int64_t> terminated;
};

}  // namespace zarvo::fakes
