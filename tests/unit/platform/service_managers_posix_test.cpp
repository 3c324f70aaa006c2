// service_managers_posix_test.cpp - the Linux service managers: the supervisor with a real child
// process in a temporary root, systemd through a fake command runner.
//
// The supervisor test starts a small helper program as the service and
// waits (briefly, in real time) for it to appear and to end; nothing here
// touches the machine's own services.
#include "platform/posix/service_managers_posix.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/paths.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/temp_root.h"
#include "tests/fakes/wait_for.h"

namespace zarvo::platform::posix {
namespace {

using namespace std::chrono_literals;

// How long a look at the child process may wait in real time: it runs on
// its own schedule.
constexpr auto kChildPatience = 5s;

// Builds the one config every test here uses: display name equal to the service name, and the
// program given as a quoted command line through QuoteProgramPath, so a path with a blank still
// names one file.
ServiceConfig ConfigFor(const std::string& program) {
  ServiceConfig config;
  config.service_name = "CallerID_Service";
  config.display_name = "CallerID_Service";
  config.binary_path_name = QuoteProgramPath(program);
  return config;
}

// Each test gets its own temporary root, a copy of the helper program inside it, and a connection
// to a supervisor that keeps its records and pid files in FFolder and reads time from the real
// clock.
class SupervisorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program sits in a folder with a blank: the quoted command line
    // must still name exactly this file.
    FProgram = FRoot.Make("opt/my bin/ZarvoCallerIDService");
    // The copy is what runs as the service, so its path (with the blank in "my bin") is the one
    // the supervisor must start.
    std::filesystem::copy_file(ZARVO_TEST_SERVICE_CHILD, FProgram);
    FFolder = JoinPath(StateFolder(), "services");
    long error = 0;
    // Open signals failure with a null handle and a code in `error`; the ASSERT ends SetUp, so no
    // test body runs without a connection.
    FConnection = MakeProcessSupervisor(FFolder, FClock)->Open(error);
    ASSERT_TRUE(FConnection);
  }
  // The pid file is only still there while the supervisor counts the child as running, so this
  // kills only a child that outlived its stop.
  void TearDown() override {
    // A child that ignored SIGTERM must not outlive the test.
    std::ifstream pid_file(FFolder + "/CallerID_Service.pid");
    pid_t pid = 0;
    // `pid > 1` keeps a missing or zero value from becoming kill(0) or kill(1), which would reach
    // the test's own process group or init.
    if (pid_file >> pid && pid > 1) ::kill(pid, SIGKILL);
    ::unsetenv("ZARVO_TEST_CHILD_IGNORE_TERM");
  }
  // The helper writes this report into its ZARVO_ROOT, so reading it back shows the child really
  // started under this test's root.
  std::string ChildReport() { return fakes::TempRoot::ReadFile(FRoot.path() + "/child.txt"); }

  fakes::TempRoot FRoot;
  std::shared_ptr<Clock> FClock = SystemClock();
  std::string FProgram;
  std::string FFolder;
  std::unique_ptr<ServiceManagerHandle> FConnection;
};

// One handle walks the whole life of a service: absent, created, stopped, running, stopped again
// and deleted, with the error each wrong step must give.
TEST_F(SupervisorTest, CreateStartQueryStopDelete) {
  long error = 0;
  EXPECT_FALSE(FConnection->OpenService("CallerID_Service", error));
  EXPECT_EQ(error, kErrorServiceDoesNotExist);

  auto service = FConnection->CreateService(ConfigFor(FProgram), error);
  ASSERT_TRUE(service) << error;
  // The record is a plain text file named after the service, one "Key=value" per line.
  const std::string record = fakes::TempRoot::ReadFile(FFolder + "/CallerID_Service");
  EXPECT_NE(record.find("Program=" + FProgram + "\n"), std::string::npos)
      << "the record holds the plain path, not the quoted command line: " << record;
  EXPECT_NE(record.find("StartType=2\n"), std::string::npos) << record;
  // A second create under the same name must fail even though the first handle is still open.
  EXPECT_FALSE(FConnection->CreateService(ConfigFor(FProgram), error));
  EXPECT_EQ(error, kErrorServiceExists);

  ServiceStatus status;
  EXPECT_EQ(service->QueryStatus(status), kErrorSuccess);
  EXPECT_EQ(status.state, ServiceState::Stopped);
  EXPECT_EQ(service->ControlStop(status), kErrorServiceNotActive);

  ASSERT_EQ(service->Start(), kErrorSuccess);
  // Start returns before the child has run; the helper renames its report into place, so the file
  // only appears once whole.
  ASSERT_TRUE(fakes::WaitFor([&] { return std::filesystem::exists(FRoot.path() + "/child.txt"); },
                             kChildPatience));
  std::istringstream report(ChildReport());
  pid_t child = 0;
  std::string child_root;
  report >> child >> child_root;
  // The child reports the canonical form of the root, so the temporary path is resolved before
  // comparing.
  EXPECT_EQ(child_root, std::filesystem::canonical(FRoot.path()).string())
      << "the service gets ZARVO_ROOT in its environment";
  std::ifstream pid_file(FFolder + "/CallerID_Service.pid");
  pid_t recorded = 0;
  pid_file >> recorded;
  // The pid file must name the very process that started, since stopping and TearDown both signal
  // that pid.
  EXPECT_EQ(recorded, child);
  EXPECT_EQ(service->QueryStatus(status), kErrorSuccess);
  EXPECT_EQ(status.state, ServiceState::Running);
  EXPECT_EQ(service->Start(), kErrorServiceAlreadyRunning);

  // A second handle sees the same service.
  auto again = FConnection->OpenService("CallerID_Service", error);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->QueryStatus(status), kErrorSuccess);
  EXPECT_EQ(status.state, ServiceState::Running);

  EXPECT_EQ(service->ControlStop(status), kErrorSuccess);
  // ControlStop does not wait for the child to exit, so either state may come back; the loop below
  // polls until Stopped.
  EXPECT_TRUE(status.state == ServiceState::StopPending || status.state == ServiceState::Stopped);
  EXPECT_TRUE(fakes::WaitFor(
      [&] {
        service->QueryStatus(status);
        return status.state == ServiceState::Stopped;
      },
      kChildPatience));
  // Once stopped the pid file is gone, which is what lets TearDown leave a cleanly stopped child
  // alone.
  EXPECT_FALSE(std::filesystem::exists(FFolder + "/CallerID_Service.pid"));

  EXPECT_EQ(service->Delete(), kErrorSuccess);
  EXPECT_FALSE(std::filesystem::exists(FFolder + "/CallerID_Service"));
  EXPECT_FALSE(FConnection->OpenService("CallerID_Service", error));
  // A handle outliving its Delete still answers, but every action on it reports the service as
  // marked for delete.
  EXPECT_EQ(service->Delete(), kErrorServiceMarkedForDelete);
  EXPECT_EQ(service->Start(), kErrorServiceMarkedForDelete);
}

// This supervisor shares FFolder but reads a fake clock, so the test decides when the stop wait
// hint runs out while the child, told to ignore SIGTERM, never exits.
TEST_F(SupervisorTest, AStuckStopAdvancesItsCheckpointOnlyForTheWaitHint) {
  auto fake_clock = std::make_shared<fakes::FakeClock>();
  long error = 0;
  auto connection = MakeProcessSupervisor(FFolder, fake_clock)->Open(error);
  ::setenv("ZARVO_TEST_CHILD_IGNORE_TERM", "1", 1);
  auto service = connection->CreateService(ConfigFor(FProgram), error);
  ASSERT_TRUE(service);
  ASSERT_EQ(service->Start(), kErrorSuccess);
  ASSERT_TRUE(fakes::WaitFor([&] { return std::filesystem::exists(FRoot.path() + "/child.txt"); },
                             kChildPatience));

  ServiceStatus status;
  ASSERT_EQ(service->ControlStop(status), kErrorSuccess);
  EXPECT_EQ(status.state, ServiceState::StopPending);
  EXPECT_EQ(status.wait_hint_ms, kSupervisorStopWaitHintMs);
  const uint32_t first = status.checkpoint;
  service->QueryStatus(status);
  EXPECT_GT(status.checkpoint, first) << "advancing while within the wait hint";
  // One millisecond past the hint, so the elapsed time is strictly beyond
  // kSupervisorStopWaitHintMs, not equal to it.
  fake_clock->Advance(std::chrono::milliseconds(kSupervisorStopWaitHintMs + 1));
  service->QueryStatus(status);
  const uint32_t frozen = status.checkpoint;
  service->QueryStatus(status);
  EXPECT_EQ(status.state, ServiceState::StopPending);
  EXPECT_EQ(status.checkpoint, frozen) << "no progress once the wait hint is spent";
}

// Creating a service for a program that does not exist succeeds; only Start finds it missing, and
// the service stays Stopped and deletable.
TEST_F(SupervisorTest, BadProgramsAndNames) {
  long error = 0;
  auto missing = FConnection->CreateService(ConfigFor(FRoot.path() + "/nothing here"), error);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->Start(), 2) << "ERROR_FILE_NOT_FOUND";
  ServiceStatus status;
  missing->QueryStatus(status);
  EXPECT_EQ(status.state, ServiceState::Stopped);
  ASSERT_EQ(missing->Delete(), kErrorSuccess);

  // Service names become file names in FFolder: an empty name, a slash or ".." would leave that
  // folder or name it, and "x.pid" would share its name with service x's pid file.
  for (const char* name : {"", "a/b", "..", "x.pid"}) {
    ServiceConfig config = ConfigFor(FProgram);
    config.service_name = name;
    EXPECT_FALSE(FConnection->CreateService(config, error)) << name;
    EXPECT_EQ(error, kErrorInvalidParameter) << name;
  }
}

// Answers systemctl calls from a table of "argv joined by blanks" to
// results, and records every call.
class FakeSystemctl : public CommandRunner {
 public:
  // Joins argv with single blanks, so {"systemctl", "enable", "X.service"} is looked up as
  // "systemctl enable X.service". Every call is recorded, answered or not; a call with no answer
  // succeeds with exit 0 and no output.
  CommandResult Run(const std::vector<std::string>& argv) override {
    std::string line;
    for (const std::string& a : argv) line += (line.empty() ? "" : " ") + a;
    calls.push_back(line);
    const auto it = answers.find(line);
    if (it != answers.end()) return it->second;
    return CommandResult{0, ""};
  }
  // The trailing newline matches real systemctl output, so the manager must trim it before reading
  // the state.
  void SetActiveState(const std::string& state) {
    answers["systemctl show CallerID_Service.service -p ActiveState --value"] = {0, state + "\n"};
  }
  std::map<std::string, CommandResult> answers;
  std::vector<std::string> calls;
};

class SystemdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FUnitFolder = FRoot.path() + "/etc/systemd/system";
    long error = 0;
    FConnection = MakeSystemdServiceManager(FSystemctl, FUnitFolder)->Open(error);
    // By default systemctl reports the unit not found, so the service does not exist until a test
    // answers "loaded".
    FSystemctl->answers["systemctl show CallerID_Service.service -p LoadState --value"] = {
        0, "not-found\n"};
  }
  fakes::TempRoot FRoot;
  std::shared_ptr<FakeSystemctl> FSystemctl = std::make_shared<FakeSystemctl>();
  std::string FUnitFolder;
  std::unique_ptr<ServiceManagerHandle> FConnection;
};

TEST_F(SystemdTest, CreateWritesAnEnabledNotifyUnitWithThePathQuotedOnce) {
  long error = 0;
  EXPECT_FALSE(FConnection->OpenService("CallerID_Service", error));
  EXPECT_EQ(error, kErrorServiceDoesNotExist);

  auto service =
      FConnection->CreateService(ConfigFor("/opt/my bin/100%$HOME/ZarvoCallerIDService"), error);
  ASSERT_TRUE(service) << error;
  const std::string unit = fakes::TempRoot::ReadFile(FUnitFolder + "/CallerID_Service.service");
  EXPECT_NE(unit.find("\nExecStart=\"/opt/my bin/100%%$$HOME/ZarvoCallerIDService\"\n"),
            std::string::npos)
      << unit;
  EXPECT_NE(unit.find("\nType=notify\n"), std::string::npos);
  EXPECT_NE(unit.find("\nRestart=on-abnormal\n"), std::string::npos);
  EXPECT_NE(unit.find("\nWantedBy=multi-user.target\n"), std::string::npos);
  // Enabling is the last call, made after the unit file is written.
  EXPECT_EQ(FSystemctl->calls.back(), "systemctl enable CallerID_Service.service");

  // Existence comes from systemctl's LoadState, not from the unit file: once "loaded", create
  // fails and open succeeds.
  FSystemctl->answers["systemctl show CallerID_Service.service -p LoadState --value"] = {
      0, "loaded\n"};
  EXPECT_FALSE(FConnection->CreateService(ConfigFor("/x"), error));
  EXPECT_EQ(error, kErrorServiceExists);
  EXPECT_TRUE(FConnection->OpenService("CallerID_Service", error));

  // A distinct name, so the failure can only come from the relative program path, not from the
  // service already existing.
  ServiceConfig relative = ConfigFor("bin/x");
  relative.service_name = "Other";
  EXPECT_FALSE(FConnection->CreateService(relative, error));
  EXPECT_EQ(error, kErrorInvalidParameter);
}

TEST_F(SystemdTest, StatesControlsAndDeletion) {
  FSystemctl->answers["systemctl show CallerID_Service.service -p LoadState --value"] = {
      0, "loaded\n"};
  long error = 0;
  auto service = FConnection->OpenService("CallerID_Service", error);
  ASSERT_TRUE(service);
  const struct {
    const char* active;
    ServiceState state;
  } states[] = {
      {"activating", ServiceState::StartPending}, {"active", ServiceState::Running},
      {"reloading", ServiceState::Running},       {"inactive", ServiceState::Stopped},
      {"failed", ServiceState::Stopped},
  };
  ServiceStatus status;
  for (const auto& s : states) {
    FSystemctl->SetActiveState(s.active);
    EXPECT_EQ(service->QueryStatus(status), kErrorSuccess) << s.active;
    EXPECT_EQ(status.state, s.state) << s.active;
  }
  // While the stop job runs, each query must report a higher checkpoint, showing progress to the
  // caller.
  FSystemctl->SetActiveState("deactivating");
  service->QueryStatus(status);
  EXPECT_EQ(status.state, ServiceState::StopPending);
  const uint32_t first = status.checkpoint;
  service->QueryStatus(status);
  EXPECT_GT(status.checkpoint, first) << "the stop job is running";

  // A stop is refused while starting and while already stopped; from active it issues a --no-block
  // stop and returns without waiting.
  FSystemctl->SetActiveState("activating");
  EXPECT_EQ(service->ControlStop(status), kErrorServiceCannotAcceptCtrl);
  FSystemctl->SetActiveState("inactive");
  EXPECT_EQ(service->ControlStop(status), kErrorServiceNotActive);
  FSystemctl->SetActiveState("active");
  FSystemctl->calls.clear();
  EXPECT_EQ(service->ControlStop(status), kErrorSuccess);
  EXPECT_NE(std::find(FSystemctl->calls.begin(), FSystemctl->calls.end(),
                      "systemctl --no-block stop CallerID_Service.service"),
            FSystemctl->calls.end());
  EXPECT_EQ(service->Start(), kErrorServiceAlreadyRunning);
  FSystemctl->SetActiveState("inactive");
  EXPECT_EQ(service->Start(), kErrorSuccess);
  EXPECT_EQ(FSystemctl->calls.back(), "systemctl --no-block start CallerID_Service.service");

  // A unit file is put in place so its removal can be seen; Delete must disable before
  // daemon-reload and make no other systemctl call.
  FRoot.WriteFile("etc/systemd/system/CallerID_Service.service", "unit");
  FSystemctl->calls.clear();
  EXPECT_EQ(service->Delete(), kErrorSuccess);
  EXPECT_FALSE(std::filesystem::exists(FUnitFolder + "/CallerID_Service.service"));
  EXPECT_EQ(FSystemctl->calls,
            (std::vector<std::string>{"systemctl disable CallerID_Service.service",
                                      "systemctl daemon-reload"}));
}

// A quoted command line yields the text between the quotes; an unquoted one ends at its first
// blank, so "/opt/my bin/x" yields "/opt/my"; an unclosed quote takes the rest of the line.
TEST(ServiceCommandLineTest, QuotingAndParsing) {
  EXPECT_EQ(QuoteProgramPath("/opt/my bin/x"), "\"/opt/my bin/x\"");
  EXPECT_EQ(ProgramPathFromCommandLine("\"/opt/my bin/x\" -a"), "/opt/my bin/x");
  EXPECT_EQ(ProgramPathFromCommandLine("/opt/my bin/x"), "/opt/my");
  EXPECT_EQ(ProgramPathFromCommandLine("\"/unclosed"), "/unclosed");
}

}  // namespace
}  // namespace zarvo::platform::posix
