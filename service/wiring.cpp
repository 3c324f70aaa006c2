// wiring.cpp - the device monitor and web interface the program runs with.
//
// The device monitor loads the device library through the system loader
// and uploads through the server uplink on the system's HTTP client.
#include "service/wiring.h"

#include "platform/guid.h"
#include "platform/http_client.h"
#include "service/device/thread_caller_id.h"
#include "service/uplink/server_uplink.h"

namespace zarvo::service {

ServiceParts MakeServiceParts() {
  std::shared_ptr<platform::HttpClientFactory> http = platform::SystemHttpClientFactory();
  return ServiceParts{
      std::make_unique<CallerIDThreadFactory>(DeviceMonitorParts{
          platform::SystemLibraryLoader(), platform::SystemGuidGenerator(),
          [http](DeviceMonitorHost& host) { return std::make_unique<ServerUplink>(host, http); }}),
      std::make_shared<WebRequestLayer>(platform::SystemClock())};
}

}  // namespace zarvo::service
