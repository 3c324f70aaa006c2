// private_network.h - runs a test process in a network namespace of its
// own, with only loopback up.
//
// Tests that must listen on fixed ports (the service's default 13647) then
// cannot collide with a service running on the machine or with each other,
// and their traffic cannot leave the machine. Call before any thread
// starts.
#pragma once

#include <string>

namespace zarvo::fakes {

// True when the process now has its own namespace; false (with the reason
// in `why`) when the system refused one.
bool EnterPrivateNetworkNamespace(std::string* why = nullptr);

}  // namespace zarvo::fakes
