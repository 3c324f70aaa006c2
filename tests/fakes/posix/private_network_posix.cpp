// private_network_posix.cpp - unshare(CLONE_NEWNET) and bring loopback up.
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/fakes/private_network.h"

namespace zarvo::fakes {

// A fresh network namespace starts with lo down. If bringing it up fails, the process stays in the
// new namespace anyway, and false comes back with the reason.
bool EnterPrivateNetworkNamespace(std::string* why) {
  if (::unshare(CLONE_NEWNET) != 0) {
    if (why) *why = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    if (why) *why = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  // The flags are read first so that setting IFF_UP keeps the others as they were.
  bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  if (!ok && why) *why = std::string("bringing lo up: ") + std::strerror(errno);
  ::close(fd);
  return ok;
}

}  // namespace zarvo::fakes
