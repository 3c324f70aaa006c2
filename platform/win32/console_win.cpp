// console_win.cpp - terminal detection for command-line tools.
//
// Standard input is a person at a console only when its handle is a console
// (a pipe, a file or the NUL device is a script).
#include <windows.h>

#include "platform/console.h"

namespace zarvo::platform {

bool StandardInputIsTerminal() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  return ::GetConsoleMode(input, &mode) != 0;
}

}  // namespace zarvo::platform
