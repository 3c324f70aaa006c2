// host_web_test.cpp - the web interface inside the service host: what a
// start publishes, and a stop ending every session.
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include "common/sync/main_thread_queue.h"
#include "service/host/caller_id_service.h"
#include "service/host/settings_readers.h"
#include "service/web/web_module.h"
#include "tests/fakes/fake_adapters.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/memory_registry.h"
#include "tests/fakes/temp_root.h"
#include "tests/unit/host/fake_device_threads.h"
#include "tests/unit/web/http_test_client.h"

namespace zarvo::service {
namespace {

using namespace std::chrono_literals;
namespace net = boost::asio;

constexpr char kStatusPath[] = "/Orvelle/Tamsk/CallerID/GetStatus";
constexpr char kHistoryPath[] = "/Orvelle/Tamsk/CallerID/GetCallHistory";

// A loopback port nothing listens on at the moment.
uint16_t FreePort() {
  net::io_context io;
  net::ip::tcp::acceptor acceptor(io, {net::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

class HostWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = FreePort();
    registry_.Set(kSettingsKeyPath, "Port", platform::MakeDWordValue(port_));
    ServiceDependencies deps;
    deps.registry = &registry_;
    deps.clock = clock_;
    deps.adapters = &adapters_;
    deps.threads = &threads_;
    deps.device_threads = &devices_;
    deps.web = web_;
    deps.diagnostic_log_path = root_.path() + "/var/log/CallerIDLog.txt";
    service_ = std::make_unique<TCallerID_Service>(deps);
    web_->AttachHostState(service_->State());
  }
  void TearDown() override {
    service_->StopServing();
    EXPECT_TRUE(threads_.WaitAllReleased(10s));
    service_.reset();
  }

  testing::TempRoot root_;
  testing::MemoryRegistry registry_;
  std::shared_ptr<testing::FakeClock> clock_ = std::make_shared<testing::FakeClock>();
  testing::FakeAdapterLister adapters_;
  sync::MainThreadQueue queue_;
  sync::ThreadRunner threads_{queue_};
  testing::FakeDeviceThreadFactory devices_;
  std::shared_ptr<WebRequestLayer> web_ = std::make_shared<WebRequestLayer>(clock_);
  std::unique_ptr<TCallerID_Service> service_;
  uint16_t port_ = 0;
};

TEST_F(HostWebTest, RightAfterTheFirstStartTheStatusIsInitializingAndTheHistoryEmpty) {
  service_->StartServing();
  const auto status = testing::Fetch(port_, "GET", kStatusPath);
  EXPECT_EQ(status.status, 200);
  EXPECT_EQ(status.body, R"({"result":["initializing."]})");
  const auto history = testing::Fetch(port_, "GET", kHistoryPath);
  EXPECT_EQ(history.status, 200);
  EXPECT_EQ(history.body, R"({"result":[""]})");
}

TEST_F(HostWebTest, AStopEndsEverySessionAndAPauseAndContinueStartsAfresh) {
  service_->StartServing();
  service_->State().Publish("{}", "{\"A\":1}");
  const auto first = testing::Fetch(port_, "GET", kStatusPath);
  ASSERT_EQ(first.status, 200);
  const std::string pragma = first.Header("Pragma");
  const std::string session = pragma.substr(10, pragma.find(',') - 10);
  ASSERT_EQ(testing::Fetch(port_, "GET", kStatusPath, {{"Pragma", "dssession=" + session}}).status,
            200);

  service_->StopServing();  // a pause
  EXPECT_EQ(web_->SessionsForTesting().Count(), 0u);
  service_->StartServing();  // a continue, well within the session's 1500 ms
  const auto after =
      testing::Fetch(port_, "GET", kStatusPath, {{"Pragma", "dssession=" + session}});
  EXPECT_EQ(after.status, 403);
  EXPECT_EQ(after.reason, "Session has expired");
  // The continue publishes "initializing." again; the history keeps its text.
  EXPECT_EQ(testing::Fetch(port_, "GET", kStatusPath).body, R"({"result":["initializing."]})");
  EXPECT_EQ(testing::Fetch(port_, "GET", kHistoryPath).body, R"({"result":["{\"A\":1}"]})");
}

}  // namespace
}  // namespace zarvo::service
