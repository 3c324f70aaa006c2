// loopback.h - ports on 127.0.0.1 for tests that use real sockets.
//
// A free port to hand to a server or a service under test, and whether
// something accepts connections on a port right now. Tests never touch the
// machine's other addresses.
#pragma once

#include <cstdint>

namespace zarvo::fakes {

// A port on 127.0.0.1 that nothing listens on (bound, then released).
uint16_t UnusedLoopbackPort();

// True when something accepts connections on 127.0.0.1:port.
bool ListeningOnLoopback(uint16_t port);

}  // namespace zarvo::fakes
