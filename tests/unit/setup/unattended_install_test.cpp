// unattended_install_test.cpp - the "S" install without a display: text in place of windows.
//
// A temporary root holds the files; the service manager, the clock and the
// desktop are fakes, so each outcome's lines, exit code and waits can be
// checked exactly.
#include "setup/flow/unattended_install.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/files.h"
#include "platform/paths.h"
#include "setup/flow/setup_flow.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_desktop.h"
#include "tests/fakes/fake_service_manager.h"
#include "tests/fakes/memory_registry.h"
#include "tests/fakes/service_settings.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::setup {
namespace {

using fakes::FakeServiceManager;
using std::chrono::milliseconds;

// The same key path is used in the settings file text and in StoredPort's lookup, so the two
// agree.
const std::string kSettingsPath = fakes::kServiceSettingsKey;
// The bytes the fake resource table serves; the test only compares them with what lands in the
// installed file.
const uint8_t kServiceBytes[] = {0x7F, 'E', 'L', 'F', 9};
const uint8_t kDllBytes[] = {'d', 'l', 'l'};

// getline drops each '\n', and a trailing newline gives no empty last line, so "a\nb\n" yields
// {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each test gets a fresh fixture; the temp root, fakes and output streams are members so Run can
// hand them all to RunUnattendedInstall.
class UnattendedInstallTest : public ::testing::Test {
 public:
  UnattendedInstallTest() {
    FFolder = FRoot.path() + "/setup";
    // The settings file is written where FFolder points; NoSettingsFileStillInstalls moves FFolder
    // so the install runs without it.
    FRoot.WriteFile("setup/ZarvoCallerID.reg",
                    "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\" +
                        kSettingsPath + "]\n\"Port\"=dword:00001f90\n");
    SetResources(true);
  }
  // Leaving "Dll" out of the table makes the device library resource absent.
  void SetResources(bool with_dll) {
    std::vector<platform::EmbeddedResource> table = {
        {"Service", kServiceBytes, kServiceBytes + sizeof kServiceBytes}};
    if (with_dll) table.push_back({"Dll", kDllBytes, kDllBytes + sizeof kDllBytes});
    FResources = platform::ResourcesFromTable(table);
  }
  // The parts are gathered at each call and *FManager is dereferenced then, so a manager replaced
  // between runs is the one used.
  int Run(const std::vector<std::string>& args) {
    return RunUnattendedInstall(
        args, {FRegistry, *FManager, *FResources, FClock, FDesktop, FFolder, FOut, FErr});
  }
  std::optional<uint32_t> StoredPort() {
    const auto value = FRegistry.Get(kSettingsPath, "Port");
    // A value that is absent or not four bytes long counts as no port stored.
    if (!value || value->data.size() != 4) return std::nullopt;
    // Bytes are joined little-endian: {1, 2, 0, 0} gives 1 | 2 << 8 = 513.
    return value->data[0] | value->data[1] << 8 | value->data[2] << 16 | value->data[3] << 24;
  }

  fakes::TempRoot FRoot;
  std::string FFolder;
  fakes::MemoryRegistry FRegistry;
  std::unique_ptr<FakeServiceManager> FManager = std::make_unique<FakeServiceManager>();
  std::unique_ptr<platform::ProgramResources> FResources;
  fakes::FakeClock FClock;
  fakes::FakeDesktop FDesktop;
  std::ostringstream FOut;
  std::ostringstream FErr;
};

TEST_F(UnattendedInstallTest, FirstInstallPrintsEveryStatusLineAndSucceeds) {
  // Of these three only the first is expected to be ended, so a longer class name and an id of 0
  // are both passed over.
  FDesktop.windows = {{"TFrmLog", 4242}, {"TFrmLogX", 77}, {"TFrmLog", 0}};
  // Lowercase "s" is accepted as the switch here, as "S" is in the other tests.
  EXPECT_EQ(Run({"s", "x"}), 0);
  EXPECT_EQ(Lines(FOut.str()), (std::vector<std::string>{
                                   "Uninstalling ZarvoCallerID service ...",
                                   "Installing service ...", "OpenSCManager Service ...",
                                   "Createing Service ...", "Starting Service ...", "Complete."}));
  EXPECT_EQ(FErr.str(), "");
  EXPECT_EQ(FDesktop.terminated, (std::vector<int64_t>{4242}));
  EXPECT_EQ(StoredPort(), 8080u);
  ASSERT_TRUE(FManager->created.has_value());
  EXPECT_EQ(FManager->created->start_type, platform::ServiceStartType::Automatic);
  EXPECT_EQ(FManager->service.status.state, platform::ServiceState::Running);
  EXPECT_EQ(fakes::TempRoot::ReadFile(
                platform::JoinPath(platform::WindowsFolder(), platform::ServiceProgramFileName())),
            std::string(kServiceBytes, kServiceBytes + sizeof kServiceBytes));
  EXPECT_TRUE(platform::FileExists(
      platform::JoinPath(platform::SystemFolder(), platform::DeviceLibraryFileName())));
  // The timer's second comes before the sequence's first wait.
  ASSERT_FALSE(FClock.Sleeps().empty());
  EXPECT_EQ(FClock.Sleeps().front(), milliseconds(1000));
}

TEST_F(UnattendedInstallTest, FailuresEndWithExitCodeOneAndTheirText) {
  // Each case arranges one fault on fresh fakes and states the last status line and the standard
  // error text it expects.
  const struct {
    const char* name;
    std::function<void(UnattendedInstallTest&)> arrange;
    const char* last_status;
    std::string error_text;  // expected in standard error ("" for none)
  } cases[] = {
      {"service does not start",
       [](UnattendedInstallTest& t) {
         // The new service refuses to start.
         FakeServiceManager& manager = *t.FManager;
         // The start error is set only once the manager sees "Start", so every earlier step
         // succeeds and only starting fails.
         manager.on_call = [&manager](const std::string& call) {
           if (call == "Start") manager.service.start_error = platform::kErrorServiceRequestTimeout;
         };
       },
       "Error in StartService Service", ""},
      {"service cannot be created",
       [](UnattendedInstallTest& t) { t.FManager->create_error = platform::kErrorAccessDenied; },
       "Error in Create Service CallerID_Service", ""},
      {"manager refuses the connection",
       [](UnattendedInstallTest& t) { t.FManager->open_error = platform::kErrorAccessDenied; },
       "Failed to OpenSCManager in Uninstalling CallerID_Service",
       platform::ServiceErrorMessage(platform::kErrorAccessDenied)},
      {"old service never stops",
       [](UnattendedInstallTest& t) {
         // An installed, running service whose status never reaches stopped makes the uninstall
         // step give up.
         t.FManager->service.installed = true;
         t.FManager->service.name = kServiceName;
         t.FManager->service.status.state = platform::ServiceState::Running;
         t.FManager->service.on_query = FakeServiceManager::NeverStops();
       },
       "Error in Uninstalling service", ""},
      {"device library missing from the resources",
       [](UnattendedInstallTest& t) { t.SetResources(false); }, "Complete.",
       "Error: Resource Dll not found"},
  };
  // The manager and resources are rebuilt before each arrangement so no case sees another's fault;
  // the device library case ends on "Complete." yet still expects exit code 1.
  for (const auto& c : cases) {
    fakes::TempRoot root;  // each case starts from an empty machine
    FManager = std::make_unique<FakeServiceManager>();
    SetResources(true);
    // str("") empties the captured streams between cases.
    FOut.str("");
    FErr.str("");
    c.arrange(*this);
    EXPECT_EQ(Run({"S", "x"}), 1) << c.name;
    const auto lines = Lines(FOut.str());
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines.back(), c.last_status) << c.name;
    // An empty error_text means standard error must stay empty; otherwise the text need only
    // appear somewhere in it.
    if (c.error_text.empty())
      EXPECT_EQ(FErr.str(), "") << c.name;
    else
      EXPECT_NE(FErr.str().find(c.error_text), std::string::npos) << c.name << ": " << FErr.str();
  }
}

TEST_F(UnattendedInstallTest, NoSettingsFileStillInstalls) {
  // The folder holds no settings file, so the install completes with no port stored.
  FFolder = FRoot.path() + "/elsewhere";
  EXPECT_EQ(Run({"S", "x"}), 0);
  EXPECT_EQ(StoredPort(), std::nullopt);
  EXPECT_EQ(Lines(FOut.str()).back(), "Complete.");
}

TEST_F(UnattendedInstallTest, FailedWindowEnumerationIsReportedAndTheInstallGoesOn) {
  // With window enumeration failing, kWindowHookError goes to standard error once and the exit
  // code stays 0.
  FDesktop.enumerates = false;
  EXPECT_EQ(Run({"S", "x"}), 0);
  EXPECT_EQ(FErr.str(), std::string(kWindowHookError) + "\n");
  EXPECT_EQ(Lines(FOut.str()).back(), "Complete.");
}

TEST_F(UnattendedInstallTest, WithoutTheSwitchNothingIsTouched) {
  FDesktop.windows = {{"TFrmLog", 4242}};
  // No arguments, "S" alone and "S" in second place are all refused, each with exit code 1 and a
  // "no display" message.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"S"}, {"x", "S"}}) {
    FErr.str("");
    EXPECT_EQ(Run(args), 1);
    EXPECT_NE(FErr.str().find("no display"), std::string::npos);
  }
  EXPECT_EQ(FOut.str(), "");
  EXPECT_EQ(StoredPort(), std::nullopt);
  // Nothing reached the service manager, the registry or the desktop.
  EXPECT_TRUE(FManager->calls.empty());
  EXPECT_TRUE(FDesktop.terminated.empty())
      << "no log viewer is ended for an install that cannot run";
}

}  // namespace
}  // namespace zarvo::setup
