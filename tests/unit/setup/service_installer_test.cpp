// service_installer_test.cpp - the installation sequence against a fake manager in a temporary
// root.
//
// The files are real (a temporary ZARVO_ROOT); the service control manager,
// the window and the clock are fakes, so every status text, wait and
// branch can be checked exactly and a three-second stall runs at once.
#include "setup/installer/service_installer.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/paths.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_service_manager.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::setup {
namespace {

using fakes::FakeServiceManager;
using platform::ServiceState;
using std::chrono::milliseconds;

// The first status text of every installer run.
constexpr char kUninstalling[] = "Uninstalling ZarvoCallerID service ...";
// The status texts of a successful run, in order and spelled as the installer writes them, because
// the tests compare them exactly.
const std::vector<std::string> kSuccessTexts = {
    kUninstalling,           "Installing service ...", "OpenSCManager Service ...",
    "Createing Service ...", "Starting Service ...",   "Complete."};

// Records every window call as a tagged event, in call order, so the tests can check where the
// paints, the close button and the end come between the status texts.
class RecordingWindow : public TInstallerWindow {
 public:
  void SetStatusText(const std::string& text) override { events.push_back("status:" + text); }
  void ProcessMessages() override { events.push_back("paint"); }
  void ShowCloseButton() override { events.push_back("close"); }
  void ShowMessage(const std::string& text) override { events.push_back("message:" + text); }
  void DisableTimer() override { events.push_back("timer off"); }
  void EndApplication() override { events.push_back("end"); }

  // Gives only the status texts, with the seven-character "status:" tag removed.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const std::string& e : events)
      if (e.rfind("status:", 0) == 0) texts.push_back(e.substr(7));
    return texts;
  }
  bool Has(const std::string& event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  std::vector<std::string> events;
};

// Resource payloads that the tests compare byte for byte with the files the installer writes.
const uint8_t kServiceBytes[] = {0x7F, 'E', 'L', 'F', 1, 2, 3};
const uint8_t kDllBytes[] = {'d', 'l', 'l'};

class InstallerTest : public ::testing::Test {
 protected:
  // The constructor body runs after FRoot is made, so the program and library paths point into the
  // temporary root, where the tests write their "opt/zarvo-callerid" files.
  InstallerTest() {
    SetResources(true, true);
    FProgram = platform::JoinPath(platform::WindowsFolder(), "ZarvoCallerIDService");
    FLibrary = platform::JoinPath(platform::SystemFolder(), "libDllZarvoCaller.so");
    FOldCopy = platform::WindowsFolder() + "/System32/ZarvoCallerIDService";
  }

  // A resource left out of the table makes the installer's lookup for it fail. Each call replaces
  // the whole table.
  void SetResources(bool service, bool dll) {
    std::vector<platform::EmbeddedResource> table;
    if (service) table.push_back({"SERVICE", kServiceBytes, kServiceBytes + sizeof kServiceBytes});
    if (dll) table.push_back({"dll", kDllBytes, kDllBytes + sizeof kDllBytes});
    FResources = platform::ResourcesFromTable(table);
  }
  void InstallRunningService() {
    FManager.service.installed = true;
    FManager.service.name = "CallerID_Service";
    FManager.service.status.state = ServiceState::Running;
  }
  // A new installer on each call, working on the fixture's window, manager, resources and clock.
  TServiceInstaller Installer() {
    return TServiceInstaller(FWindow, FManager, *FResources, FClock);
  }
  std::vector<long> Sleeps() const {
    std::vector<long> ms;
    for (auto d : FClock.Sleeps()) ms.push_back(static_cast<long>(d.count()));
    return ms;
  }
  static std::string Content(const std::string& path) { return fakes::TempRoot::ReadFile(path); }
  static std::string Bytes(const uint8_t* b, size_t n) { return std::string(b, b + n); }

  fakes::TempRoot FRoot;
  RecordingWindow FWindow;
  FakeServiceManager FManager;
  fakes::FakeClock FClock;
  std::unique_ptr<platform::ProgramResources> FResources;
  std::string FProgram;
  std::string FLibrary;
  std::string FOldCopy;
};

TEST_F(InstallerTest, FirstInstallWritesCreatesAndStarts) {
  // Timer1Timer runs the whole sequence in one call, and its first act is to turn the timer off.
  Installer().Timer1Timer();

  EXPECT_EQ(FWindow.Texts(), kSuccessTexts);
  EXPECT_EQ(FWindow.events.front(), "timer off");
  EXPECT_EQ(FWindow.events.back(), "end");
  EXPECT_FALSE(FWindow.Has("close"));
  // The status line is painted after every change except "Starting Service ...".
  const auto starting =
      std::find(FWindow.events.begin(), FWindow.events.end(), "status:Starting Service ...");
  ASSERT_NE(starting, FWindow.events.end());
  EXPECT_EQ(*(starting + 1), "status:Complete.");
  // Six status changes, one of them not painted, give five paints.
  EXPECT_EQ(std::count(FWindow.events.begin(), FWindow.events.end(), "paint"), 5);
  // Every wait of the sequence; the program ends one second after "Complete.".
  EXPECT_EQ(Sleeps(), (std::vector<long>{100, 100, 500, 500, 200, 200, 500, 1000}));

  EXPECT_EQ(Content(FProgram), Bytes(kServiceBytes, sizeof kServiceBytes));
  EXPECT_EQ(Content(FLibrary), Bytes(kDllBytes, sizeof kDllBytes));
  struct stat st {};
  ASSERT_EQ(::stat(FProgram.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR) << "the service program must be runnable";

  ASSERT_TRUE(FManager.created);
  EXPECT_EQ(FManager.created->service_name, "CallerID_Service");
  EXPECT_EQ(FManager.created->display_name, "CallerID_Service");
  EXPECT_EQ(FManager.created->service_type, 0x110u);
  EXPECT_EQ(FManager.created->start_type, platform::ServiceStartType::Automatic);
  EXPECT_EQ(FManager.created->error_control, 1u);
  // Registered quoted, so a folder with blanks cannot start another program.
  EXPECT_EQ(FManager.created->binary_path_name, "\"" + FProgram + "\"");
  EXPECT_EQ(FManager.service.status.state, ServiceState::Running);
}

// The fake reports the service stopped after three status queries, which shows as the three
// QueryStatus calls after ControlStop. The program file is read at the moment of Delete, to show
// that the old file is still in place then and is only replaced afterwards.
TEST_F(InstallerTest, ReinstallStopsAndDeletesTheServiceBeforeWritingItsProgram) {
  InstallRunningService();
  FManager.service.on_query = FakeServiceManager::StopsAfter(3);
  FRoot.WriteFile("opt/zarvo-callerid/bin/ZarvoCallerIDService", "old program");
  std::string program_at_delete;
  FManager.on_call = [&](const std::string& call) {
    if (call == "Delete") program_at_delete = Content(FProgram);
  };

  Installer().Timer1Timer();

  EXPECT_EQ(FWindow.Texts(), kSuccessTexts);
  EXPECT_EQ(program_at_delete, "old program");
  EXPECT_EQ(Content(FProgram), Bytes(kServiceBytes, sizeof kServiceBytes));
  // The manager is opened a second time, after the delete, to create the new service.
  EXPECT_EQ(FManager.calls,
            (std::vector<std::string>{"Open", "OpenService CallerID_Service", "QueryStatus",
                                      "ControlStop", "QueryStatus", "QueryStatus", "QueryStatus",
                                      "Delete", "Open", "OpenService CallerID_Service",
                                      "CreateService CallerID_Service", "Start"}));
  EXPECT_TRUE(FWindow.Has("end"));
}

TEST_F(InstallerTest, AStopWithoutProgressTimesOutAndShowsClose) {
  InstallRunningService();
  FManager.service.on_query = FakeServiceManager::NeverStops();
  std::vector<std::chrono::steady_clock::time_point> stops;
  // Records the fake clock's time at each stop control; the fake clock moves forward with every
  // sleep, so the gap measures the waits between the controls.
  FManager.on_call = [&](const std::string& call) {
    if (call == "ControlStop") stops.push_back(FClock.Monotonic());
  };
  FRoot.WriteFile("opt/zarvo-callerid/bin/ZarvoCallerIDService", "old program");

  Installer().Timer1Timer();

  // The double blank in the third text is part of the text the installer writes.
  EXPECT_EQ(FWindow.Texts(),
            (std::vector<std::string>{kUninstalling, "Failed to stop service - Timeout",
                                      "Failed to stop  CallerID_Service CallerID_Service",
                                      "Error in Uninstalling service"}));
  EXPECT_EQ(FWindow.events.back(), "close");
  EXPECT_FALSE(FWindow.Has("end"));
  // One more stop control after more than three seconds without progress.
  ASSERT_EQ(stops.size(), 2u);
  const auto stalled = stops[1] - stops[0];
  // The second stop comes after more than three seconds without progress, and no more than 300 ms
  // late.
  EXPECT_GT(stalled, milliseconds(3000));
  EXPECT_LE(stalled, milliseconds(3300));
  // Nothing deleted or written.
  EXPECT_EQ(std::count(FManager.calls.begin(), FManager.calls.end(), "Delete"), 0);
  EXPECT_EQ(Content(FProgram), "old program");
  EXPECT_FALSE(std::filesystem::exists(FLibrary));
}

TEST_F(InstallerTest, StopControlRefusals) {
  // Each ControlStop takes the next result from stop_results. A first 1061 is tried once more
  // after one second, 1062 counts as a stop, and any other error ends the stop at once.
  const struct {
    const char* name;
    std::deque<long> results;
    bool stops;
    int controls;
  } cases[] = {
      {"1061 twice fails", {1061, 1061}, false, 2},
      {"1061 then accepted", {1061, 0}, true, 2},
      {"1062 counts as stopped", {1062}, true, 1},
      {"any other error fails at once", {5}, false, 1},
  };
  for (const auto& c : cases) {
    FakeServiceManager manager;
    manager.service.installed = true;
    manager.service.name = "CallerID_Service";
    manager.service.status.state = ServiceState::Running;
    manager.service.stop_results = c.results;
    // A service that answered 1062 but still reports running would make
    // the loop wait for ever: let it stop after a few queries.
    manager.service.on_query = [&manager](platform::ServiceStatus& s) {
      if (s.state == ServiceState::Running && manager.service.stop_results.empty())
        s.state = ServiceState::StopPending;
      FakeServiceManager::StopsAfter(1)(s);
    };
    fakes::FakeClock clock;
    TServiceInstaller installer(FWindow, manager, *FResources, clock);
    long error = 0;
    // Opens the service handle directly, so StopServiceWithTimeout can be called without the rest
    // of the sequence.
    auto handle = manager.Open(error)->OpenService("CallerID_Service", error);
    platform::ServiceStatus status;
    EXPECT_EQ(installer.StopServiceWithTimeout(*handle, status), c.stops) << c.name;
    EXPECT_EQ(std::count(manager.calls.begin(), manager.calls.end(), "ControlStop"), c.controls)
        << c.name;
    if (c.results.front() == 1061) {
      EXPECT_EQ(clock.Sleeps().at(0), milliseconds(1000)) << c.name << ": one second between";
    }
  }
}

TEST_F(InstallerTest, StopRefusedTwiceFailsTheUninstall) {
  InstallRunningService();
  FManager.service.stop_results = {1061, 1061};
  Installer().Timer1Timer();
  EXPECT_EQ(FWindow.Texts(), (std::vector<std::string>{
                                 kUninstalling, "Failed to stop  CallerID_Service CallerID_Service",
                                 "Error in Uninstalling service"}));
  // Beside the waits of the first install, the 1000 ms between the two refused stops.
  EXPECT_EQ(Sleeps(), (std::vector<long>{100, 1000, 500, 500}));
  EXPECT_EQ(FWindow.events.back(), "close");
}

TEST_F(InstallerTest, ExistingDeviceLibraryIsKept) {
  // A library already in place is left as it is, while the service program is still overwritten.
  FRoot.WriteFile("opt/zarvo-callerid/lib/libDllZarvoCaller.so", "older library");
  Installer().Timer1Timer();
  EXPECT_EQ(Content(FLibrary), "older library");
  EXPECT_EQ(Content(FProgram), Bytes(kServiceBytes, sizeof kServiceBytes));
  EXPECT_TRUE(FWindow.Has("end"));
}

TEST_F(InstallerTest, ReadOnlyOldCopyIsDeleted) {
  FRoot.WriteFile("opt/zarvo-callerid/bin/System32/ZarvoCallerIDService", "very old");
  // The old copy is made read-only, and it is deleted all the same.
  ASSERT_EQ(::chmod(FOldCopy.c_str(), 0444), 0);
  Installer().Timer1Timer();
  EXPECT_FALSE(std::filesystem::exists(FOldCopy));
  EXPECT_TRUE(FWindow.Has("end"));
}

TEST_F(InstallerTest, FileHeldOpenIsTriedThreeTimesOneSecondApart) {
  const std::string held = FRoot.WriteFile("opt/zarvo-callerid/bin/ZarvoCallerIDService", "old");
  const int fd = ::open(held.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // An exclusive flock makes IsFileInUse report the program file as busy for the whole run; the
  // descriptor is closed only after the run.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  Installer().Timer1Timer();
  ::close(fd);

  EXPECT_TRUE(FWindow.Has("message:Error: File is still in use after 3 attempts: " + FProgram));
  // Three attempts, one second apart; the rest of the writing step is skipped.
  EXPECT_EQ(Sleeps(), (std::vector<long>{100, 100, 500, 1000, 1000, 200, 200, 500, 1000}));
  EXPECT_FALSE(std::filesystem::exists(FLibrary));
  // The older program left in place is installed and started.
  EXPECT_EQ(Content(FProgram), "old");
  EXPECT_EQ(FWindow.Texts(), kSuccessTexts);
}

TEST_F(InstallerTest, MissingResourcesAndFailuresOfTheLaterSteps) {
  {  // No device library resource: the message, then the installation goes on.
    SetResources(true, false);
    Installer().Timer1Timer();
    EXPECT_TRUE(FWindow.Has("message:Error: Resource Dll not found"));
    EXPECT_TRUE(FWindow.Has("end"));
  }
  {  // No service program at all after the writing step: Close, nothing registered.
    fakes::TempRoot root;
    FWindow.events.clear();
    FManager = FakeServiceManager{};
    SetResources(false, true);
    Installer().Timer1Timer();
    EXPECT_TRUE(FWindow.Has("message:Error: Resource Service not found"));
    EXPECT_EQ(FWindow.events.back(), "close");
    // With no service program, the uninstall step only opens the manager and asks for the service;
    // nothing is created or started.
    EXPECT_EQ(FManager.calls, (std::vector<std::string>{"Open", "OpenService CallerID_Service"}));
  }
}

TEST_F(InstallerTest, CreateAndStartFailuresShowClose) {
  // A refused CreateService ends the run with its status text and the close button.
  FManager.create_error = platform::kErrorAccessDenied;
  Installer().Timer1Timer();
  EXPECT_EQ(FWindow.Texts().back(), "Error in Create Service CallerID_Service");
  EXPECT_EQ(FWindow.events.back(), "close");

  FWindow.events.clear();
  FManager = FakeServiceManager{};
  InstallRunningService();
  FManager.service.on_query = FakeServiceManager::StopsAfter(1);
  // Delete is tried three times and then given up, so the existing service is never recreated and
  // its start fails with the given error.
  FManager.service.delete_refusals = 3;  // the old service stays registered
  FManager.service.start_error = platform::kErrorServiceRequestTimeout;
  Installer().Timer1Timer();
  EXPECT_EQ(std::count(FManager.calls.begin(), FManager.calls.end(), "Delete"), 3);
  EXPECT_EQ(
      std::count(FManager.calls.begin(), FManager.calls.end(), "CreateService CallerID_Service"), 0)
      << "the service that could not be deleted is started as it is";
  EXPECT_EQ(FWindow.Texts().back(), "Error in StartService Service");
  EXPECT_EQ(FWindow.events.back(), "close");
  EXPECT_TRUE(FManager.service.installed);
}

TEST_F(InstallerTest, RefusedManagerRaisesTheSystemError) {
  // A manager that cannot be opened raises EOSError, carrying the error code and the system's
  // message text. The status text is set before the throw, and no close button is shown.
  FManager.open_error = platform::kErrorAccessDenied;
  try {
    Installer().Timer1Timer();
    ADD_FAILURE() << "no error raised";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.code(), platform::kErrorAccessDenied);
    EXPECT_STREQ(e.what(), "Access is denied.");
  }
  EXPECT_EQ(FWindow.Texts().back(), "Failed to OpenSCManager in Uninstalling CallerID_Service");
  EXPECT_FALSE(FWindow.Has("close"));
}

TEST(IsFileInUseTest, MissingPlainLockedAndRunningFiles) {
  fakes::TempRoot root;
  // A file that does not exist is not in use, and neither is one that nobody holds. An exclusive
  // flock makes it in use until the descriptor is closed.
  EXPECT_FALSE(TServiceInstaller::IsFileInUse(root.path() + "/missing"));
  const std::string plain = root.WriteFile("plain", "x");
  EXPECT_FALSE(TServiceInstaller::IsFileInUse(plain));
  const int fd = ::open(plain.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_TRUE(TServiceInstaller::IsFileInUse(plain));
  ::close(fd);
  EXPECT_FALSE(TServiceInstaller::IsFileInUse(plain));

  // A program that is running cannot be opened for writing.
  const std::string program = root.path() + "/running";
  // A copy of /bin/sleep inside the temporary root is run, so that an executing program is
  // checked. It is killed and waited for at the end, so no child outlives the test.
  std::filesystem::copy_file("/bin/sleep", program);
  ::chmod(program.c_str(), 0755);
  pid_t pid = 0;
  char arg0[] = "running";
  char arg1[] = "30";
  char* argv[] = {arg0, arg1, nullptr};
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, nullptr), 0);
  EXPECT_TRUE(TServiceInstaller::IsFileInUse(program));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace
}  // namespace zarvo::setup
