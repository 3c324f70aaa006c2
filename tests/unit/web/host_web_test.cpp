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
    port_ = fakes::UnusedLoopbackPort();
    registry_.Set(kSettingsKeyPath, "Port", platform::MakeDWordValue(port_));
    CreateService(devices_, web_, root_.path() + "/var/log/CallerIDLog.txt");
  }

  fakes::FakeDeviceThreadFactory devices_;
  std::shared_ptr<WebRequestLayer> web_ = std::make_shared<WebRequestLayer>(state_, clock_);
  uint16_t port_ = 0;
};

TEST_F(HostWebTest, RightAfterTheFirstStartTheStatusIsInitializingAndTheHistoryEmpty) {
  service_->StartServing();
  const auto status = fakes::Fetch(port_, "GET", kStatusPath);
  EXPECT_EQ(status.status, 200);
  EXPECT_EQ(status.body, R"({"result":["initializing."]})");
  const auto history = fakes::Fetch(port_, "GET", kHistoryPath);
  EXPECT_EQ(history.status, 200);
  EXPECT_EQ(history.body, R"({"result":[""]})");
}

TEST_F(HostWebTest, AStopEndsEverySessionAndAPauseAndContinueStartsAfresh) {
  service_->StartServing();
  service_->State().Publish("{}", "{\"A\":1}");
  const auto first = fakes::Fetch(port_, "GET", kStatusPath);
  ASSERT_EQ(first.status, 200);
  const std::string pragma = first.Header("Pragma");
  const std::string session = pragma.substr(10, pragma.find(',') - 10);
  ASSERT_EQ(fakes::Fetch(port_, "GET", kStatusPath, {{"Pragma", "dssession=" + session}}).status,
            200);

  service_->StopServing();  // a pause
  EXPECT_EQ(web_->SessionsForTesting().Count(), 0u);
  service_->StartServing();  // a continue, well within the session's 1500 ms
  const auto after = fakes::Fetch(port_, "GET", kStatusPath, {{"Pragma", "dssession=" + session}});
  EXPECT_EQ(after.status, 403);
  EXPECT_EQ(after.reason, "Session has expired");
  // The continue publishes "initializing." again; the history keeps its text.
  EXPECT_EQ(fakes::Fetch(port_, "GET", kStatusPath).body, R"({"result":["initializing."]})");
  EXPECT_EQ(fakes::Fetch(port_, "GET", kHistoryPath).body, R"({"result":["{\"A\":1}"]})");
}

}  // namespace
}  // namespace zarvo::service
