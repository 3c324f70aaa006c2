// fake_adapters.h - a scripted adapter list.
#pragma once

#include "platform/network_adapters.h"

namespace zarvo::fakes {

class FakeAdapterLister : public platform::AdapterLister {
 public:
  // Starts as an empty list rather than std::nullopt; List() hands back whatever a test stores
  // here, nullopt included.
  std::optional<std::vector<platform::NetworkAdapter>> adapters =
      std::vector<platform::NetworkAdapter>{};
  std::optional<std::vector<platform::NetworkAdapter>> List() override { return adapters; }
};

}  // namespace zarvo::fakes
