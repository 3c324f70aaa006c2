// network_adapters_win.cpp - the adapter list from GetAdaptersInfo.
//
// The system is asked first for the size it needs, then for the list. Each
// adapter brings its type code (6 = Ethernet, 71 = wireless, 24 = loopback)
// and the first IPv4 address of its list, in dotted form.
// clang-format off
#include <winsock2.h>
#include <iphlpapi.h>
// clang-format on

#include <vector>

#include "platform/network_adapters.h"

namespace zarvo::platform {
namespace {

class WindowsAdapterLister : public AdapterLister {
 public:
  std::optional<std::vector<NetworkAdapter>> List() override {
    ULONG size = 0;
    const ULONG first = ::GetAdaptersInfo(nullptr, &size);
    if (first == ERROR_NO_DATA) return std::vector<NetworkAdapter>{};
    if (first != ERROR_BUFFER_OVERFLOW || size == 0) return std::nullopt;
    // IP_ADAPTER_INFO needs its natural alignment; a vector of them gives it.
    std::vector<IP_ADAPTER_INFO> buffer(size / sizeof(IP_ADAPTER_INFO) + 1);
    size = static_cast<ULONG>(buffer.size() * sizeof(IP_ADAPTER_INFO));
    if (::GetAdaptersInfo(buffer.data(), &size) != ERROR_SUCCESS) return std::nullopt;
    std::vector<NetworkAdapter> adapters;
    for (const IP_ADAPTER_INFO* a = buffer.data(); a != nullptr; a = a->Next) {
      NetworkAdapter adapter;
      adapter.name = a->AdapterName;
      adapter.type = a->Type;
      adapter.first_ipv4 = a->IpAddressList.IpAddress.String;
      adapters.push_back(std::move(adapter));
    }
    return adapters;
  }
};

}  // namespace

std::unique_ptr<AdapterLister> SystemAdapterLister() {
  return std::make_unique<WindowsAdapterLister>();
}

}  // namespace zarvo::platform
