// socket_handles_posix.cpp - a duplicated file descriptor.
#include <fcntl.h>

#include "platform/socket_handles.h"

namespace zarvo::platform {

std::intptr_t DuplicateSocketHandle(std::intptr_t handle) {
  return ::fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 0);
}

}  // namespace zarvo::platform
