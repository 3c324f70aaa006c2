// wiring.cpp - the device monitor and web interface the program runs with.
//
// Until the device monitor exists, its thread only waits to be stopped.
#include "service/wiring.h"

namespace zarvo::service {
namespace {

class WaitingDeviceThread : public sync::WorkerThread {
 protected:
  void Execute() override {
    while (!StopRequest().WaitFor(std::chrono::hours(1))) {
    }
  }
};

class WaitingDeviceThreadFactory : public DeviceThreadFactory {
 public:
  std::shared_ptr<sync::WorkerThread> CreateDeviceThread(DeviceMonitorHost&) override {
    return std::make_shared<WaitingDeviceThread>();
  }
};

}  // namespace

ServiceParts MakeServiceParts() {
  return ServiceParts{std::make_unique<WaitingDeviceThreadFactory>(),
                      std::make_shared<WebRequestLayer>(platform::SystemClock())};
}

}  // namespace zarvo::service
