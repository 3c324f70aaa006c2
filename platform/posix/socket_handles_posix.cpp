// socket_handles_posix.cpp - a duplicated file descriptor.
#include <fcntl.h>
#include <sys/socket.h>

#include "platform/socket_handles.h"

namespace zarvo::platform {

std::intptr_t DuplicateSocketHandle(std::intptr_t handle) {
  // Lowest free descriptor, with close-on-exec set; -1 on failure.
  return ::fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 0);
}

bool PrepareListeningSocket(std::intptr_t handle) {
  const int on = 1;
  // SO_REUSEADDR lets a restarted listener bind while old connections linger in TIME_WAIT.
  return ::setsockopt(static_cast<int>(handle), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

}  // namespace zarvo::platform
