// network_adapters_posix.cpp - interfaces from getifaddrs, typed from sysfs.
//
// Linux has no adapter type code; an interface counts as Ethernet (6) when
// /sys/class/net/<if>/type is 1 (ARPHRD_ETHER) and it has no "wireless"
// entry; loopback is 24 and wireless 71, as on Windows.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/network_adapters.h"

namespace zarvo::platform {
namespace {

// Loopback is decided by the flag alone. A "wireless" or "phy80211" entry under sysfs is checked
// before the type file, so a wireless interface is never counted as Ethernet even if its type
// reads 1.
uint32_t AdapterType(const std::string& name, unsigned flags) {
  if (flags & IFF_LOOPBACK) return kAdapterTypeLoopback;
  const std::string base = "/sys/class/net/" + name;
  struct stat st {};
  if (::stat((base + "/wireless").c_str(), &st) == 0 ||
      ::stat((base + "/phy80211").c_str(), &st) == 0)
    return kAdapterTypeWireless;
  std::ifstream type_file(base + "/type");
  int arp_type = 0;
  // A missing type file, or one with no number in it, fails the extraction, so the interface
  // counts as Other.
  if (type_file >> arp_type && arp_type == 1) return kAdapterTypeEthernet;
  return kAdapterTypeOther;
}

class PosixAdapterLister : public AdapterLister {
 public:
  // getifaddrs gives one entry per interface and address family, so entries are merged by name.
  // The first entry for a name creates the adapter and types it once; later entries can only fill
  // an empty IPv4 address. Returns nullopt only when getifaddrs itself fails.
  std::optional<std::vector<NetworkAdapter>> List() override {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::nullopt;
    std::vector<NetworkAdapter> adapters;
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
      if (it->ifa_name == nullptr) continue;
      NetworkAdapter* adapter = nullptr;
      // The pointer is looked up again for each entry, so a push_back that moves the vector never
      // leaves a stale pointer in use.
      for (auto& a : adapters)
        if (a.name == it->ifa_name) adapter = &a;
      if (adapter == nullptr) {
        adapters.push_back({it->ifa_name, AdapterType(it->ifa_name, it->ifa_flags), ""});
        adapter = &adapters.back();
      }
      // Only the first AF_INET address in list order is kept; IPv6 and link-layer entries are
      // skipped.
      if (adapter->first_ipv4.empty() && it->ifa_addr != nullptr &&
          it->ifa_addr->sa_family == AF_INET) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* sin = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
        if (::inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text) != nullptr)
          adapter->first_ipv4 = text;
      }
    }
    ::freeifaddrs(list);
    return adapters;
  }
};

}  // namespace

std::unique_ptr<AdapterLister> SystemAdapterLister() {
  return std::make_unique<PosixAdapterLister>();
}

}  // namespace zarvo::platform
