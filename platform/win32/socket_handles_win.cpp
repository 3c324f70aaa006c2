// socket_handles_win.cpp - listening sockets that own their port, and no second handles.
//
// SO_EXCLUSIVEADDRUSE keeps any other socket off the port while ours
// listens (Windows' SO_REUSEADDR would let one in). A Windows socket handle is bound to one I/O
// completion port, and a duplicate (WSADuplicateSocket) is meant for another process, not for a
// second completion port in this one. Refusing here leaves the HTTP server
// on its documented fallback: the first event loop accepts every
// connection and serves it asynchronously.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include "platform/socket_handles.h"

namespace zarvo::platform {

std::intptr_t DuplicateSocketHandle(std::intptr_t) {
  return -1;
}

bool PrepareListeningSocket(std::intptr_t handle) {
  const BOOL on = TRUE;
  return ::setsockopt(static_cast<SOCKET>(handle), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                      reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

}  // namespace zarvo::platform
