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

}  // namespace zarvo::platform
