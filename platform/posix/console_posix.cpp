// console_posix.cpp - terminal detection for command-line tools.
#include <unistd.h>

#include "platform/console.h"

namespace zarvo::platform {

bool StandardInputIsTerminal() {
  return ::isatty(STDIN_FILENO) == 1;
}

}  // namespace zarvo::platform
