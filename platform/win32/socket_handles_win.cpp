// socket_handles_win.cpp - no second handles on a listening socket.
//
// A Windows socket handle is bound to one I/O completion port, and a
// duplicate (WSADuplicateSocket) is meant for another process, not for a
// second completion port in this one. Refusing here leaves the HTTP server
// on its documented fallback: the first event loop accepts every
// connection and serves it asynchronously.
#include "platform/socket_handles.h"

namespace zarvo::platform {

std::intptr_t DuplicateSocketHandle(std::intptr_t) {
  return -1;
}

}  // namespace zarvo::platform
