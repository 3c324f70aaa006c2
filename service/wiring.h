// wiring.h - the parts of the service that later layers supply: the device
// monitor and the local web interface.
#pragma once

#include <memory>

#include "service/host/caller_id_service.h"
#include "service/web/web_module.h"

namespace zarvo::service {

struct ServiceParts {
  std::unique_ptr<DeviceThreadFactory> device_threads;
  // Needs the module's HostState (AttachHostState) before the first start.
  std::shared_ptr<WebRequestLayer> web;
};

ServiceParts MakeServiceParts();

}  // namespace zarvo::service
