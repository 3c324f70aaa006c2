// host_web_test.cpp - the web interface inside the service host: what a
// start publishes, and a stop ending every session.
#include <gtest/gtest.h>

#include "service/host/caller_id_service.h"
#include "service/host/settings_readers.h"
#include "service/web/web_module.h"
#include "tests/fakes/loopback.h"
#include "tests/fakes/service_module_fixture.h"
#include "tests/unit/host/fake_device_threads.h"
#include "tests/unit/web/web_fixture.h"

namespace zarvo::service {
namespace {

using fakes::kHistoryPath;
using fakes::kStatusPath;

class HostWebTest : public fakes::ServiceModuleTest {
 protected:
  void SetUp() override {
    FPort = fakes::UnusedLoopbackPort();
    FRegistry.Set(kSettingsKeyPath, "Port", platform::MakeDWordValue(FPort));
    CreateService(FDevices, FWeb, FRoot.path() + "/var/log/CallerIDLog.txt");
  }

  fakes::FakeDeviceThreadFactory FDevices;
  std::shared_ptr<WebRequestLayer> FWeb = std::make_shared<WebRequestLayer>(FState, FClock);
  uint16_t FPort = 0;
};

TEST_F(HostWebTest, RightAfterTheFirstStartTheStatusIsInitializingAndTheHistoryEmpty) {
  FService->StartServing();
  const auto status = fakes::Fetch(FPort, "GET", kStatusPath);
  EXPECT_EQ(status.status, 200);
  EXPECT_EQ(status.body, R"({"result":["initializing."]})");
  const auto history = fakes::Fetch(FPort, "GET", kHistoryPath);
  EXPECT_EQ(history.status, 200);
  EXPECT_EQ(history.body, R"({"result":[""]})");
}

TEST_F(HostWebTest, AStopEndsEverySessionAndAPauseAndContinueStartsAfresh) {
  FService->StartServing();
  FService->State().Publish("{}", "{\"A\":1}");
  const auto first = fakes::Fetch(FPort, "GET", kStatusPath);
  ASSERT_EQ(first.status, 200);
  const std::string pragma = first.Header("Pragma");
  const std::string session = pragma.substr(10, pragma.find(',') - 10);
  ASSERT_EQ(fakes::Fetch(FPort, "GET", kStatusPath, {{"Pragma", "dssession=" + session}}).status,
            200);

  FService->StopServing();  // a pause
  EXPECT_EQ(FWeb->SessionsForTesting().Count(), 0u);
  FService->StartServing();  // a continue, well within the session's 1500 ms
  const auto after = fakes::Fetch(FPort, "GET", kStatusPath, {{"Pragma", "dssession=" + session}});
  EXPECT_EQ(after.status, 403);
  EXPECT_EQ(after.reason, "Session has expired");
  // The continue publishes "initializing." again; the history keeps its text.
  EXPECT_EQ(fakes::Fetch(FPort, "GET", kStatusPath).body, R"({"result":["initializing."]})");
  EXPECT_EQ(fakes::Fetch(FPort, "GET", kHistoryPath).body, R"({"result":["{\"A\":1}"]})");
}

}  // namespace
}  // namespace zarvo::service
