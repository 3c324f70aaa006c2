// caller_id_service_test.cpp - the service host against real sockets, with
// fake device monitors and a fake clock.
#include "service/host/caller_id_service.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include "platform/service_framework.h"
#include "tests/fakes/loopback.h"
#include "tests/fakes/service_module_fixture.h"
#include "tests/fakes/temp_root.h"
#include "tests/unit/host/fake_device_threads.h"
#include "tests/unit/host/recording_reporter.h"

namespace zarvo::service {
namespace {

using namespace std::chrono_literals;
using fakes::DeviceBehaviour;
using fakes::RecordingReporter;
namespace net = boost::asio;

constexpr uint16_t kDefaultPort = 13647;

class CountingWeb : public WebInterface {
 public:
  std::atomic<int> sessions_ended{0};
  void Handle(const HttpRequest&, HttpResponse& response) override { response.body = "ok"; }
  void EndAllSessions() override { ++sessions_ended; }
};

// A thread that runs until it is asked to stop.
class Waiting : public sync::WorkerThread {
  void Execute() override { StopRequest().WaitFor(std::chrono::minutes(5)); }
};

class HostTest : public fakes::ServiceModuleTest {
 protected:
  void Create(bool with_log = true) {
    if (with_log) log_path_ = root_.WriteFile("var/log/CallerIDLog.txt", "");
    CreateService(devices_, web_, root_.path() + "/var/log/CallerIDLog.txt");
  }

  void SetPort(const platform::RegValue& value) { registry_.Set(kSettingsKeyPath, "Port", value); }
  std::string LogText() const { return fakes::TempRoot::ReadFile(log_path_); }
  // Runs the main queue until `done` holds (end handlers run there).
  bool PumpUntil(const std::function<bool()>& done) { return queue_.RunUntil(done, 10s); }

  fakes::FakeDeviceThreadFactory devices_;
  std::shared_ptr<CountingWeb> web_ = std::make_shared<CountingWeb>();
  std::string log_path_;
};

TEST_F(HostTest, CreationLogsThePathAndLeavesBothTextsEmpty) {
  registry_.Set(kSettingsKeyPath, "CallHistoryFilePath", platform::MakeStringValue("/tmp/h.json"));
  Create();
  EXPECT_EQ(service_->State().CallHistoryFilePath, "/tmp/h.json");
  EXPECT_EQ(service_->State().CopyStatusText(), "");
  EXPECT_EQ(service_->State().CopyCallHistoryText(), "");
  EXPECT_EQ(LogText(),
            "Service CallHistoryFilePath = /tmp/h.json: 10:30:00\r\nService Create : 10:30:00\r\n");
}

TEST_F(HostTest, CreationWithABadHistoryPathTypeStillLogsCreateAndKeepsAnEmptyPath) {
  registry_.Set(kSettingsKeyPath, "CallHistoryFilePath", platform::MakeDWordValue(1));
  Create();
  EXPECT_EQ(service_->CreateError(), "Invalid data type for 'CallHistoryFilePath'");
  EXPECT_EQ(service_->State().CallHistoryFilePath, "");
  EXPECT_NE(LogText().find("Service Create : 10:30:00\r\n"), std::string::npos);
}

TEST_F(HostTest, StartWithoutSettingsKeyListensOnTheDefaultPort) {
  Create();
  service_->StartServing();
  EXPECT_EQ(service_->State().ServicePort, kDefaultPort);
  EXPECT_TRUE(fakes::ListeningOnLoopback(kDefaultPort));
  EXPECT_EQ(service_->State().CopyStatusText(), "initializing.");
  EXPECT_EQ(devices_.CreatedCount(), 1u);
  EXPECT_EQ(LogText(),
            "Service CallHistoryFilePath = : 10:30:00\r\nService Create : 10:30:00\r\n"
            "Service Port : 10:30:00\r\nService Start : 10:30:00\r\n");
}

TEST_F(HostTest, PortAboveSixteenBitsListensOnItsLowBitsAndReportsTheValueRead) {
  SetPort(platform::MakeDWordValue(70000));
  Create();
  service_->StartServing();
  EXPECT_EQ(service_->State().ServicePort, 70000);
  EXPECT_TRUE(fakes::ListeningOnLoopback(4464));
}

TEST_F(HostTest, StartWhileActiveChangesNothingAndLogsNothing) {
  Create();
  service_->StartServing();
  const std::string log_before = LogText();
  service_->StartServing();
  EXPECT_EQ(devices_.CreatedCount(), 1u);
  EXPECT_EQ(LogText(), log_before);
}

struct BadPortCase {
  const char* name;
  platform::RegValue value;
  const char* event_log_text;
};

class BadPortTest : public HostTest, public ::testing::WithParamInterface<BadPortCase> {};

TEST_P(BadPortTest, FailsTheStartWithTheReadersTextInTheEventLog) {
  SetPort(GetParam().value);
  Create();
  RecordingReporter reporter;
  platform::ServiceController controller(*service_, reporter);
  EXPECT_FALSE(controller.Start());
  EXPECT_EQ(controller.State(), platform::ServiceState::Stopped);
  ASSERT_EQ(reporter.errors.size(), 1u);
  EXPECT_EQ(reporter.errors[0], GetParam().event_log_text);
  EXPECT_FALSE(fakes::ListeningOnLoopback(kDefaultPort));
  EXPECT_EQ(devices_.CreatedCount(), 0u);
  // The port reader logs its line; the start line never comes.
  EXPECT_NE(LogText().find("Service Port : "), std::string::npos);
  EXPECT_EQ(LogText().find("Service Start : "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Port, BadPortTest,
    ::testing::Values(BadPortCase{"TextTooLong", platform::MakeStringValue("13647"),
                                  "Service failed on start: Failed to get data for 'Port'"},
                      BadPortCase{"TextThatFits", platform::MakeStringValue("1"),
                                  "Service failed on start: Invalid data type for 'Port'"},
                      BadPortCase{"Binary", platform::MakeBinaryValue({1, 2}),
                                  "Service failed on start: Invalid data type for 'Port'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostTest, PortHeldByAnotherProgramFailsTheStart) {
  net::io_context io;
  net::ip::tcp::acceptor other(io, {net::ip::tcp::v4(), kDefaultPort});
  Create();
  RecordingReporter reporter;
  platform::ServiceController controller(*service_, reporter);
  EXPECT_FALSE(controller.Start());
  ASSERT_EQ(reporter.errors.size(), 1u);
  EXPECT_EQ(reporter.errors[0],
            "Service failed on start: Could not bind socket. Address and port are already in use.");
  EXPECT_EQ(devices_.CreatedCount(), 0u);
}

TEST_F(HostTest, StopPauseAndContinueFollowTheStateTable) {
  registry_.Set(kSettingsKeyPath, "Port", platform::MakeDWordValue(kDefaultPort));
  Create();
  RecordingReporter reporter;
  platform::ServiceController controller(*service_, reporter);
  ASSERT_TRUE(controller.Start());
  ASSERT_TRUE(fakes::ListeningOnLoopback(kDefaultPort));
  auto first_monitor = service_->CurrentDeviceThread();

  ASSERT_TRUE(controller.Handle(platform::ServiceControl::Pause));
  EXPECT_EQ(controller.State(), platform::ServiceState::Paused);
  EXPECT_FALSE(fakes::ListeningOnLoopback(kDefaultPort));
  EXPECT_TRUE(service_->State().ServiceStopping);
  EXPECT_TRUE(first_monitor->Terminated());
  EXPECT_EQ(web_->sessions_ended, 1);
  const std::string log_after_pause = LogText();
  EXPECT_TRUE(log_after_pause.ends_with("Service Stop : 10:30:00\r\n"));

  // A continue reads the port again; the closed log stays closed.
  registry_.Set(kSettingsKeyPath, "Port", platform::MakeDWordValue(kDefaultPort + 1));
  service_->State().Publish("{}", "{\"a\":1}");
  ASSERT_TRUE(controller.Handle(platform::ServiceControl::Continue));
  EXPECT_EQ(controller.State(), platform::ServiceState::Running);
  EXPECT_TRUE(fakes::ListeningOnLoopback(kDefaultPort + 1));
  EXPECT_FALSE(service_->State().ServiceStopping);
  EXPECT_EQ(service_->State().CopyStatusText(), "initializing.");
  EXPECT_EQ(service_->State().CopyCallHistoryText(), "{\"a\":1}");
  EXPECT_EQ(devices_.CreatedCount(), 2u);
  EXPECT_EQ(LogText(), log_after_pause);

  EXPECT_FALSE(controller.Handle(platform::ServiceControl::Stop));
  EXPECT_EQ(controller.State(), platform::ServiceState::Stopped);
  EXPECT_FALSE(fakes::ListeningOnLoopback(kDefaultPort + 1));
  EXPECT_EQ(reporter.errors.size(), 0u);
}

TEST_F(HostTest, ContinueWithAPortInUseRestoresThePausedState) {
  Create();
  RecordingReporter reporter;
  platform::ServiceController controller(*service_, reporter);
  ASSERT_TRUE(controller.Start());
  ASSERT_TRUE(controller.Handle(platform::ServiceControl::Pause));
  net::io_context io;
  net::ip::tcp::acceptor other(io, {net::ip::tcp::v4(), kDefaultPort});
  ASSERT_TRUE(controller.Handle(platform::ServiceControl::Continue));
  EXPECT_EQ(controller.State(), platform::ServiceState::Paused);
  ASSERT_EQ(reporter.errors.size(), 1u);
  EXPECT_EQ(reporter.errors[0].rfind("Service failed on continue: ", 0), 0u);
}

TEST_F(HostTest, MonitorIsReplacedAfterAOneSecondPauseWhileTheLibraryNeverAnswered) {
  devices_.behaviour = DeviceBehaviour::EndAtOnce;
  Create();
  service_->StartServing();
  ASSERT_TRUE(PumpUntil([&] { return devices_.CreatedCount() >= 4; }));
  // Every replacement waited its second first.
  const auto sleeps = clock_->Sleeps();
  ASSERT_GE(sleeps.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(sleeps[i], 1000ms);
  EXPECT_TRUE(service_->Server().Active());  // serving all along
}

TEST_F(HostTest, MonitorIsNotReplacedOnceTheLibraryHasAnswered) {
  devices_.behaviour = DeviceBehaviour::AnswerThenEnd;
  Create();
  service_->StartServing();
  ASSERT_TRUE(PumpUntil([&] { return threads_.LiveCount() == 0; }));
  EXPECT_EQ(devices_.CreatedCount(), 1u);
  EXPECT_EQ(service_->CurrentDeviceThread(), nullptr);
  EXPECT_FALSE(service_->HasDeviceLibrary());  // released after the monitor ended
  EXPECT_TRUE(clock_->Sleeps().empty());
}

// Waits that a stop can cut short last until it does, so a test acts inside
// the restart pause instead of racing the pause's thread.
class PauseUntilStoppedClock : public fakes::FakeClock {
 public:
  bool Sleep(std::chrono::milliseconds d, const sync::StopSignal* stop) override {
    if (stop != nullptr && stop->WaitFor(30s)) return true;
    return FakeClock::Sleep(d, stop);
  }
};

TEST_F(HostTest, StopDuringTheRestartPauseStartsNoMonitor) {
  devices_.behaviour = DeviceBehaviour::EndAtOnce;
  clock_ = std::make_shared<PauseUntilStoppedClock>();
  Create();
  service_->StartServing();
  // Run the end handler only: it schedules the restart.
  ASSERT_TRUE(PumpUntil([&] { return service_->CurrentDeviceThread() == nullptr; }));
  service_->StopServing();
  ASSERT_TRUE(PumpUntil([&] { return threads_.LiveCount() == 0; }));
  EXPECT_EQ(devices_.CreatedCount(), 1u);
}

TEST_F(HostTest, LateEndOfAnOlderMonitorLeavesTheNewerOnesReferencesAlone) {
  Create();
  service_->StartServing();
  auto older = service_->CurrentDeviceThread();
  ASSERT_TRUE(PumpUntil([&] { return service_->HasDeviceLibrary(); }));

  service_->ReplaceCallHistoryThread(std::make_shared<Waiting>());
  auto history_thread = service_->CurrentCallHistoryThread();

  // Pause, then continue before the older monitor's end handler has run.
  service_->StopServing();
  EXPECT_TRUE(service_->HasDeviceLibrary());  // the older monitor still runs
  service_->StartServing();
  auto newer = service_->CurrentDeviceThread();
  ASSERT_NE(newer, older);
  ASSERT_TRUE(PumpUntil([&] { return older.use_count() == 1; }));  // its end handler ran

  EXPECT_EQ(service_->CurrentDeviceThread(), newer);
  EXPECT_FALSE(newer->Terminated());
  EXPECT_EQ(service_->CurrentCallHistoryThread(), history_thread);
  EXPECT_TRUE(service_->HasDeviceLibrary());
}

TEST_F(HostTest, EndOfTheCurrentMonitorEndsTheCallHistoryThreadButNotTheStatusThread) {
  Create();
  service_->StartServing();
  service_->ReplaceStatusThread(std::make_shared<Waiting>());
  service_->ReplaceCallHistoryThread(std::make_shared<Waiting>());
  auto status = service_->CurrentStatusThread();
  auto history = service_->CurrentCallHistoryThread();
  service_->State().DllAccessOK = true;
  service_->CurrentDeviceThread()->Terminate();  // the monitor ends on its own
  ASSERT_TRUE(PumpUntil([&] { return service_->CurrentDeviceThread() == nullptr; }));
  EXPECT_TRUE(history->Terminated());
  EXPECT_EQ(service_->CurrentCallHistoryThread(), nullptr);
  EXPECT_FALSE(status->Terminated());
  EXPECT_EQ(service_->CurrentStatusThread(), status);
  EXPECT_FALSE(service_->HasDeviceLibrary());
}

TEST_F(HostTest, WithoutTheLogFileNothingIsWrittenOrCreated) {
  Create(/*with_log=*/false);
  service_->StartServing();
  service_->StopServing();
  EXPECT_FALSE(platform::FileExists(root_.path() + "/var/log/CallerIDLog.txt"));
}

TEST(FindLocalIPAddress, TakesTheFirstEthernetAdapterWithARealAddress) {
  fakes::FakeAdapterLister adapters;
  using A = platform::NetworkAdapter;
  adapters.adapters = std::vector<A>{
      {"lo", platform::kAdapterTypeLoopback, "127.0.0.1"},
      {"wlan0", platform::kAdapterTypeWireless, "192.168.1.5"},
      {"eth0", platform::kAdapterTypeEthernet, "0.0.0.0"},
      {"eth1", platform::kAdapterTypeEthernet, ""},
      {"eth2", platform::kAdapterTypeEthernet, "10.0.0.7"},
      {"eth3", platform::kAdapterTypeEthernet, "10.0.0.8"},
  };
  EXPECT_EQ(FindLocalIPAddressIn(adapters), "10.0.0.7");

  adapters.adapters = std::vector<A>{{"wlan0", platform::kAdapterTypeWireless, "192.168.1.5"}};
  EXPECT_EQ(FindLocalIPAddressIn(adapters), "");
  adapters.adapters = std::nullopt;  // the system refused the list
  EXPECT_EQ(FindLocalIPAddressIn(adapters), "");
}

}  // namespace
}  // namespace zarvo::service
