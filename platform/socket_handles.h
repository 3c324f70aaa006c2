// socket_handles.h - sharing one listening socket between event loops.
//
// The local HTTP server gives each of its threads its own handle on the
// same listening socket, so every thread accepts and serves its own
// connections without handing them to another thread.
#pragma once

#include <cstdint>

namespace zarvo::platform {

// A second handle on the same open socket, not inherited by child
// processes; -1 when the system refuses one.
std::intptr_t DuplicateSocketHandle(std::intptr_t handle);

// What a listening socket needs before it binds. Linux: SO_REUSEADDR, so a
// restarted service binds while old connections linger in TIME_WAIT (a
// second listener on the port is still refused). Windows: SO_REUSEADDR
// would let another program's socket share the port, so the socket takes
// it for itself alone (SO_EXCLUSIVEADDRUSE). False when the system refused.
bool PrepareListeningSocket(std::intptr_t handle);

}  // namespace zarvo::platform
