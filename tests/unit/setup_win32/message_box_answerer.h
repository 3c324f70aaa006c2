// message_box_answerer.h - answers the message boxes a form under test opens, and keeps their
// texts.
//
// A message box runs its own modal loop inside the call that opened it; a
// thread of the test watches for the process's message boxes, notes each
// one's text and presses its OK button.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zarvo::setup::win32test {

class MessageBoxAnswerer {
 public:
  MessageBoxAnswerer();
  ~MessageBoxAnswerer();

  // The texts of the boxes answered so far, oldest first; clears them.
  std::vector<std::string> Take();

 private:
  void Watch();

  std::atomic<bool> FStop{false};
  std::mutex FMutex;
  std::vector<std::string> FTexts;
  std::vector<HWND> FAnswered;
  std::thread FThread;
};

}  // namespace zarvo::setup::win32test
