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

// Port the service listens on when the settings key has no Port value.
constexpr uint16_t kDefaultPort = 13647;

// Counts EndAllSessions calls so the pause test can check that sessions were ended exactly once.
class CountingWeb : public WebInterface {
 public:
  std::atomic<int> sessions_ended{0};
  void Handle(const HttpRequest&, HttpResponse& response) override { response.body = "ok"; }
  void EndAllSessions() override { ++sessions_ended; }
};

// A thread that runs until it is asked to stop.
class Waiting : public sync::WorkerThread {
  // Blocks until a stop is requested (or five minutes pass), so the thread stays alive until the
  // host terminates it and Terminated() can be checked.
  void Execute() override { StopRequest().WaitFor(std::chrono::minutes(5)); }
};

class HostTest : public fakes::ServiceModuleTest {
 protected:
  // Without the log the file is never written, yet the same path is still handed to the service;
  // FLogPath is set only when the file exists.
  void Create(bool with_log = true) {
    if (with_log) FLogPath = FRoot.WriteFile("var/log/CallerIDLog.txt", "");
    CreateService(FDevices, FWeb, FRoot.path() + "/var/log/CallerIDLog.txt");
  }

  // Writes Port under the service's settings key in the fake registry; the port is read at start
  // and again at each continue.
  void SetPort(const platform::RegValue& value) { FRegistry.Set(kSettingsKeyPath, "Port", value); }
  std::string LogText() const { return fakes::TempRoot::ReadFile(FLogPath); }
  // Runs the main queue until `done` holds (end handlers run there).
  bool PumpUntil(const std::function<bool()>& done) { return FQueue.RunUntil(done, 10s); }

  fakes::FakeDeviceThreadFactory FDevices;
  std::shared_ptr<CountingWeb> FWeb = std::make_shared<CountingWeb>();
  std::string FLogPath;
};

// Creation logs the history path first and then the create line, stamped with the fake clock's
// 10:30:00 and ended by CRLF.
TEST_F(HostTest, CreationLogsThePathAndLeavesBothTextsEmpty) {
  FRegistry.Set(kSettingsKeyPath, "CallHistoryFilePath", platform::MakeStringValue("/tmp/h.json"));
  Create();
  EXPECT_EQ(FService->State().CallHistoryFilePath, "/tmp/h.json");
  EXPECT_EQ(FService->State().CopyStatusText(), "");
  EXPECT_EQ(FService->State().CopyCallHistoryText(), "");
  EXPECT_EQ(LogText(),
            "Service CallHistoryFilePath = /tmp/h.json: 10:30:00\r\nService Create : 10:30:00\r\n");
}

// A DWORD where a string is expected gives a creation error and an empty path, yet the create line
// is still logged.
TEST_F(HostTest, CreationWithABadHistoryPathTypeStillLogsCreateAndKeepsAnEmptyPath) {
  FRegistry.Set(kSettingsKeyPath, "CallHistoryFilePath", platform::MakeDWordValue(1));
  Create();
  EXPECT_EQ(FService->CreateError(), "Invalid data type for 'CallHistoryFilePath'");
  EXPECT_EQ(FService->State().CallHistoryFilePath, "");
  EXPECT_NE(LogText().find("Service Create : 10:30:00\r\n"), std::string::npos);
}

// No settings key: port 13647, status "initializing.", exactly one monitor, and four log lines in
// the order shown.
TEST_F(HostTest, StartWithoutSettingsKeyListensOnTheDefaultPort) {
  Create();
  FService->StartServing();
  EXPECT_EQ(FService->State().ServicePort, kDefaultPort);
  EXPECT_TRUE(fakes::ListeningOnLoopback(kDefaultPort));
  EXPECT_EQ(FService->State().CopyStatusText(), "initializing.");
  EXPECT_EQ(FDevices.CreatedCount(), 1u);
  EXPECT_EQ(LogText(),
            "Service CallHistoryFilePath = : 10:30:00\r\nService Create : 10:30:00\r\n"
            "Service Port : 10:30:00\r\nService Start : 10:30:00\r\n");
}

// 70000 does not fit in 16 bits; 70000 - 65536 = 4464 is the port bound, while ServicePort keeps
// the value read.
TEST_F(HostTest, PortAboveSixteenBitsListensOnItsLowBitsAndReportsTheValueRead) {
  SetPort(platform::MakeDWordValue(70000));
  Create();
  FService->StartServing();
  EXPECT_EQ(FService->State().ServicePort, 70000);
  EXPECT_TRUE(fakes::ListeningOnLoopback(4464));
}

// A second start while already active creates no monitor and adds no log line.
TEST_F(HostTest, StartWhileActiveChangesNothingAndLogsNothing) {
  Create();
  FService->StartServing();
  const std::string log_before = LogText();
  FService->StartServing();
  EXPECT_EQ(FDevices.CreatedCount(), 1u);
  EXPECT_EQ(LogText(), log_before);
}

// One value that the port reader rejects, and the event log text that the failed start must
// report.
struct BadPortCase {
  const char* name;
  platform::RegValue value;
  const char* event_log_text;
};

class BadPortTest : public HostTest, public ::testing::WithParamInterface<BadPortCase> {};

// A rejected port fails the start through the controller: state Stopped, one reported error,
// nothing listening and no monitor.
TEST_P(BadPortTest, FailsTheStartWithTheReadersTextInTheEventLog) {
  SetPort(GetParam().value);
  Create();
  RecordingReporter reporter;
  platform::ServiceController controller(*FService, reporter);
  EXPECT_FALSE(controller.Start());
  EXPECT_EQ(controller.State(), platform::ServiceState::Stopped);
  ASSERT_EQ(reporter.errors.size(), 1u);
  EXPECT_EQ(reporter.errors[0], GetParam().event_log_text);
  EXPECT_FALSE(fakes::ListeningOnLoopback(kDefaultPort));
  EXPECT_EQ(FDevices.CreatedCount(), 0u);
  // The port reader logs its line; the start line never comes.
  EXPECT_NE(LogText().find("Service Port : "), std::string::npos);
  EXPECT_EQ(LogText().find("Service Start : "), std::string::npos);
}

// The five-character text "13647" and the one-character text "1" fail with different messages; the
// last argument names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Port, BadPortTest,
    ::testing::Values(BadPortCase{"TextTooLong", platform::MakeStringValue("13647"),
                                  "Service failed on start: Failed to get data for 'Port'"},
                      BadPortCase{"TextThatFits", platform::MakeStringValue("1"),
                                  "Service failed on start: Invalid data type for 'Port'"},
                      BadPortCase{"Binary", platform::MakeBinaryValue({1, 2}),
                                  "Service failed on start: Invalid data type for 'Port'"}),
    [](const auto& info) { return std::string(info.param.name); });

// Another acceptor already holds 13647, so the bind fails with the text shown and no monitor is
// started.
TEST_F(HostTest, PortHeldByAnotherProgramFailsTheStart) {
  net::io_context io;
  net::ip::tcp::acceptor other(io, {net::ip::tcp::v4(), kDefaultPort});
  Create();
  RecordingReporter reporter;
  platform::ServiceController controller(*FService, reporter);
  EXPECT_FALSE(controller.Start());
  ASSERT_EQ(reporter.errors.size(), 1u);
  EXPECT_EQ(reporter.errors[0],
            "Service failed on start: Could not bind socket. Address and port are already in use.");
  EXPECT_EQ(FDevices.CreatedCount(), 0u);
}

// Pause closes the listener, marks the service as stopping, terminates the monitor, ends web
// sessions once, and logs the stop line.
TEST_F(HostTest, StopPauseAndContinueFollowTheStateTable) {
  FRegistry.Set(kSettingsKeyPath, "Port", platform::MakeDWordValue(kDefaultPort));
  Create();
  RecordingReporter reporter;
  platform::ServiceController controller(*FService, reporter);
  ASSERT_TRUE(controller.Start());
  ASSERT_TRUE(fakes::ListeningOnLoopback(kDefaultPort));
  auto first_monitor = FService->CurrentDeviceThread();

  ASSERT_TRUE(controller.Handle(platform::ServiceControl::Pause));
  EXPECT_EQ(controller.State(), platform::ServiceState::Paused);
  EXPECT_FALSE(fakes::ListeningOnLoopback(kDefaultPort));
  EXPECT_TRUE(FService->State().ServiceStopping);
  EXPECT_TRUE(first_monitor->Terminated());
  EXPECT_EQ(FWeb->sessions_ended, 1);
  const std::string log_after_pause = LogText();
  EXPECT_TRUE(log_after_pause.ends_with("Service Stop : 10:30:00\r\n"));

  // A continue reads the port again; the closed log stays closed.
  FRegistry.Set(kSettingsKeyPath, "Port", platform::MakeDWordValue(kDefaultPort + 1));
  // Published before continue to show which text continue resets: the status goes back to
  // "initializing." while the history text survives.
  FService->State().Publish("{}", "{\"a\":1}");
  ASSERT_TRUE(controller.Handle(platform::ServiceControl::Continue));
  EXPECT_EQ(controller.State(), platform::ServiceState::Running);
  EXPECT_TRUE(fakes::ListeningOnLoopback(kDefaultPort + 1));
  EXPECT_FALSE(FService->State().ServiceStopping);
  EXPECT_EQ(FService->State().CopyStatusText(), "initializing.");
  EXPECT_EQ(FService->State().CopyCallHistoryText(), "{\"a\":1}");
  EXPECT_EQ(FDevices.CreatedCount(), 2u);
  EXPECT_EQ(LogText(), log_after_pause);

  // Stop from Running returns false here, yet the state ends Stopped, the listener closes and no
  // error is reported.
  EXPECT_FALSE(controller.Handle(platform::ServiceControl::Stop));
  EXPECT_EQ(controller.State(), platform::ServiceState::Stopped);
  EXPECT_FALSE(fakes::ListeningOnLoopback(kDefaultPort + 1));
  EXPECT_EQ(reporter.errors.size(), 0u);
}

// A continue whose bind fails still returns true but puts the service back to Paused and reports
// one continue error.
TEST_F(HostTest, ContinueWithAPortInUseRestoresThePausedState) {
  Create();
  RecordingReporter reporter;
  platform::ServiceController controller(*FService, reporter);
  ASSERT_TRUE(controller.Start());
  ASSERT_TRUE(controller.Handle(platform::ServiceControl::Pause));
  net::io_context io;
  net::ip::tcp::acceptor other(io, {net::ip::tcp::v4(), kDefaultPort});
  ASSERT_TRUE(controller.Handle(platform::ServiceControl::Continue));
  EXPECT_EQ(controller.State(), platform::ServiceState::Paused);
  ASSERT_EQ(reporter.errors.size(), 1u);
  EXPECT_EQ(reporter.errors[0].rfind("Service failed on continue: ", 0), 0u);
}

// Monitors that end without the library answering are replaced; four created means at least three
// replacements, and each waited 1000 ms on the fake clock first.
TEST_F(HostTest, MonitorIsReplacedAfterAOneSecondPauseWhileTheLibraryNeverAnswered) {
  FDevices.behaviour = DeviceBehaviour::EndAtOnce;
  Create();
  FService->StartServing();
  ASSERT_TRUE(PumpUntil([&] { return FDevices.CreatedCount() >= 4; }));
  // Every replacement waited its second first.
  const auto sleeps = FClock->Sleeps();
  ASSERT_GE(sleeps.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(sleeps[i], 1000ms);
  EXPECT_TRUE(FService->Server().Active());  // serving all along
}

// Once the library has answered, an ended monitor is not replaced, no restart pause is taken, and
// the library is released.
TEST_F(HostTest, MonitorIsNotReplacedOnceTheLibraryHasAnswered) {
  FDevices.behaviour = DeviceBehaviour::AnswerThenEnd;
  Create();
  FService->StartServing();
  ASSERT_TRUE(PumpUntil([&] { return FThreads.LiveCount() == 0; }));
  EXPECT_EQ(FDevices.CreatedCount(), 1u);
  EXPECT_EQ(FService->CurrentDeviceThread(), nullptr);
  EXPECT_FALSE(FService->HasDeviceLibrary());  // released after the monitor ended
  EXPECT_TRUE(FClock->Sleeps().empty());
}

// Waits that a stop can cut short last until it does, so a test acts inside
// the restart pause instead of racing the pause's thread.
class PauseUntilStoppedClock : public fakes::FakeClock {
 public:
  // Waits on the stop signal for up to 30 seconds and returns true if it fired; without a stop, or
  // if none comes, it falls back to the fake clock.
  bool Sleep(std::chrono::milliseconds d, const sync::StopSignal* stop) override {
    if (stop != nullptr && stop->WaitFor(30s)) return true;
    return FakeClock::Sleep(d, stop);
  }
};

TEST_F(HostTest, StopDuringTheRestartPauseStartsNoMonitor) {
  FDevices.behaviour = DeviceBehaviour::EndAtOnce;
  // Set before Create so the service takes this clock.
  FClock = std::make_shared<PauseUntilStoppedClock>();
  Create();
  FService->StartServing();
  // Run the end handler only: it schedules the restart.
  ASSERT_TRUE(PumpUntil([&] { return FService->CurrentDeviceThread() == nullptr; }));
  // Stopping while the restart pause is still waiting ends the pause, so the second monitor is
  // never created.
  FService->StopServing();
  ASSERT_TRUE(PumpUntil([&] { return FThreads.LiveCount() == 0; }));
  EXPECT_EQ(FDevices.CreatedCount(), 1u);
}

// An older monitor's end handler that runs after a newer monitor started must leave the newer
// monitor, the history thread and the library in place.
TEST_F(HostTest, LateEndOfAnOlderMonitorLeavesTheNewerOnesReferencesAlone) {
  Create();
  FService->StartServing();
  auto older = FService->CurrentDeviceThread();
  // Waits until the first monitor has loaded the library.
  ASSERT_TRUE(PumpUntil([&] { return FService->HasDeviceLibrary(); }));

  FService->ReplaceCallHistoryThread(std::make_shared<Waiting>());
  auto history_thread = FService->CurrentCallHistoryThread();

  // Pause, then continue before the older monitor's end handler has run.
  FService->StopServing();
  EXPECT_TRUE(FService->HasDeviceLibrary());  // the older monitor still runs
  FService->StartServing();
  auto newer = FService->CurrentDeviceThread();
  ASSERT_NE(newer, older);
  // A use count of 1 means only the test's copy is left, so the host has dropped its reference to
  // the older monitor.
  ASSERT_TRUE(PumpUntil([&] { return older.use_count() == 1; }));  // its end handler ran

  EXPECT_EQ(FService->CurrentDeviceThread(), newer);
  EXPECT_FALSE(newer->Terminated());
  EXPECT_EQ(FService->CurrentCallHistoryThread(), history_thread);
  EXPECT_TRUE(FService->HasDeviceLibrary());
}

// With DllAccessOK true the ended monitor is not replaced; its end handler stops and clears the
// history thread but keeps the status thread.
TEST_F(HostTest, EndOfTheCurrentMonitorEndsTheCallHistoryThreadButNotTheStatusThread) {
  Create();
  FService->StartServing();
  FService->ReplaceStatusThread(std::make_shared<Waiting>());
  FService->ReplaceCallHistoryThread(std::make_shared<Waiting>());
  auto status = FService->CurrentStatusThread();
  auto history = FService->CurrentCallHistoryThread();
  FService->State().DllAccessOK = true;
  FService->CurrentDeviceThread()->Terminate();  // the monitor ends on its own
  ASSERT_TRUE(PumpUntil([&] { return FService->CurrentDeviceThread() == nullptr; }));
  EXPECT_TRUE(history->Terminated());
  EXPECT_EQ(FService->CurrentCallHistoryThread(), nullptr);
  EXPECT_FALSE(status->Terminated());
  EXPECT_EQ(FService->CurrentStatusThread(), status);
  EXPECT_FALSE(FService->HasDeviceLibrary());
}

// Start and stop without a log file leave no file behind.
TEST_F(HostTest, WithoutTheLogFileNothingIsWrittenOrCreated) {
  Create(/*with_log=*/false);
  FService->StartServing();
  FService->StopServing();
  EXPECT_FALSE(platform::FileExists(FRoot.path() + "/var/log/CallerIDLog.txt"));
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
  // No Ethernet adapter gives an empty text.
  EXPECT_EQ(FindLocalIPAddressIn(adapters), "");
  adapters.adapters = std::nullopt;  // the system refused the list
  EXPECT_EQ(FindLocalIPAddressIn(adapters), "");
}

}  // namespace
}  // namespace zarvo::service
