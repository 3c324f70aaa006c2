// wiring.h - the parts of the service that later layers supply: the device
// monitor and the local web interface.
#pragma once

#include <memory>

#include "service/host/caller_id_service.h"

namespace zarvo::service {

struct ServiceParts {
  std::unique_ptr<DeviceThreadFactory> device_threads;
  std::shared_ptr<WebInterface> web;
};

ServiceParts MakeServiceParts();

}  // namespace zarvo::service
