// private_network_win.cpp - Windows has no network namespaces.
//
// Tests that listen on the service's fixed ports then use the machine's own
// loopback; CTest's resource locks keep them from running at the same time.
#include "tests/fakes/private_network.h"

namespace zarvo::fakes {

bool EnterPrivateNetworkNamespace(std::string* why) {
  if (why) *why = "Windows has no network namespaces";
  return false;
}

}  // namespace zarvo::fakes
