// network_adapters.h - the machine's network adapters, in system order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zarvo::platform {

// Windows' adapter type codes; Linux maps its interface kinds onto them.
constexpr uint32_t kAdapterTypeOther = 1;
constexpr uint32_t kAdapterTypeEthernet = 6;
constexpr uint32_t kAdapterTypeLoopback = 24;
constexpr uint32_t kAdapterTypeWireless = 71;

struct NetworkAdapter {
  std::string name;
  uint32_t type = kAdapterTypeOther;
  std::string first_ipv4;  // dotted form, empty when it has none
};

class AdapterLister {
 public:
  virtual ~AdapterLister() = default;
  // nullopt when the system refused the list.
  virtual std::optional<std::vector<NetworkAdapter>> List() = 0;
};

std::unique_ptr<AdapterLister> SystemAdapterLister();

}  // namespace zarvo::platform
