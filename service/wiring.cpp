// wiring.cpp - the device monitor and web interface the program runs with.
//
// The device monitor loads the device library through the system loader.
#include "service/wiring.h"

#include "platform/guid.h"
#include "service/device/thread_caller_id.h"

namespace zarvo::service {
namespace {

// Sends nothing; replaced by the real server uplink when it lands.
class QuietUplink : public Uplink {
 public:
  void SendCallEvent(const std::string&, const CallLogSettings&) override {}
  void StartStatusUpload(const std::string&, const std::string&) override {}
  void StartCallHistoryUpload(const std::string&, const std::string&) override {}
  void PublicationDone() override {}
};

}  // namespace

ServiceParts MakeServiceParts() {
  return ServiceParts{std::make_unique<CallerIDThreadFactory>(DeviceMonitorParts{
                          platform::SystemLibraryLoader(), platform::SystemGuidGenerator(),
                          [](DeviceMonitorHost&) { return std::make_unique<QuietUplink>(); }}),
                      std::make_shared<WebRequestLayer>(platform::SystemClock())};
}

}  // namespace zarvo::service
