// setup_flow_test.cpp - the SetupState machine, the "S" switch and the log-viewer sweep.
//
// The forms are scripted: each time the flow shows one, the script says
// which SetupState the user's action leaves behind.
#include "setup/flow/setup_flow.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>

#include "platform/desktop_windows.h"
#include "tests/fakes/fake_desktop.h"
#include "tests/fakes/memory_registry.h"
#include "tests/fakes/service_settings.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::setup {
namespace {

// Path of the service settings key under HKEY_LOCAL_MACHINE.
const std::string kSettingsPath = fakes::kServiceSettingsKey;

// Each form shown pops the next scripted state; an empty script gives kStateQuit, so showing more
// forms than scripted ends in a quit.
class ScriptedForms : public TSetupForms {
 public:
  void ShowStartForm(TSetupFlow& flow) override {
    shown.push_back("start");
    flow.SetupState = Next();
  }
  void ShowSettingsForm(TSetupFlow& flow) override {
    shown.push_back("settings");
    // The settings form replaces CustomSettings with what it loaded and edited.
    flow.CustomSettings = std::make_unique<TRegKeyInfo>("custom.reg");
    flow.CustomSettings->SetRegistryPath("HKEY_LOCAL_MACHINE\\" + kSettingsPath);
    flow.CustomSettings->AddValue("Port", rvtDWord, uint32_t{4242});
    flow.SetupState = Next();
  }
  void Quit() override { shown.push_back("quit"); }
  void EnableTimer() override { shown.push_back("timer"); }

  uint8_t Next() {
    if (script.empty()) return kStateQuit;
    const uint8_t state = script.front();
    script.pop_front();
    return state;
  }
  std::deque<uint8_t> script;
  std::vector<std::string> shown;
};

class SetupFlowTest : public ::testing::Test {
 protected:
  // Reads the DWORD as four little-endian bytes, e.g. 4242 is stored as 0x92, 0x10, 0, 0 and 0x92
  // | 0x10 << 8 gives 4242; any other size counts as no port.
  std::optional<uint32_t> StoredPort() {
    const auto value = FRegistry.Get(kSettingsPath, "Port");
    if (!value || value->data.size() != 4) return std::nullopt;
    return value->data[0] | value->data[1] << 8 | value->data[2] << 16 | value->data[3] << 24;
  }
  fakes::TempRoot FRoot;
  fakes::MemoryRegistry FRegistry;
};

TEST_F(SetupFlowTest, Transitions) {
  const std::string folder = FRoot.path() + "/bin";
  // The default install writes this file's Port, which reads back as 13647.
  FRoot.WriteFile("bin/ZarvoCallerID.reg",
                  "[HKEY_LOCAL_MACHINE\\" + kSettingsPath + "]\n\"Port\"=dword:0000354f\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::deque<uint8_t> script;  // the state each shown form leaves
    std::vector<std::string> shown;
    TSetupFlow::TOutcome outcome;
    std::optional<uint32_t> port;  // written to the store, if anything
  } cases[] = {
      {"default install", {}, {3}, {"start", "timer"}, TSetupFlow::TOutcome::Install, 13647},
      {"custom install",
       {},
       {2, 4},
       {"start", "settings", "timer"},
       TSetupFlow::TOutcome::Install,
       4242},
      {"back shows a new start form",
       {},
       {2, 1, 3},
       {"start", "settings", "start", "timer"},
       TSetupFlow::TOutcome::Install,
       13647},
      {"start form closed", {}, {5}, {"start", "quit"}, TSetupFlow::TOutcome::Quit, std::nullopt},
      {"settings form closed",
       {},
       {2, 5},
       {"start", "settings", "quit"},
       TSetupFlow::TOutcome::Quit,
       std::nullopt},
      {"S alone shows the start form",
       {"S"},
       {5},
       {"start", "quit"},
       TSetupFlow::TOutcome::Quit,
       std::nullopt},
      {"s x is the unattended install",
       {"s", "x"},
       {},
       {"timer"},
       TSetupFlow::TOutcome::Install,
       13647},
      {"S with more arguments",
       {"S", "a", "b"},
       {},
       {"timer"},
       TSetupFlow::TOutcome::Install,
       13647},
      {"x S: only the first argument counts",
       {"x", "S"},
       {3},
       {"start", "timer"},
       TSetupFlow::TOutcome::Install,
       13647},
      {"SS is no switch",
       {"SS", "x"},
       {5},
       {"start", "quit"},
       TSetupFlow::TOutcome::Quit,
       std::nullopt},
      {"a state outside 1 to 5 quits",
       {},
       {9},
       {"start", "quit"},
       TSetupFlow::TOutcome::Quit,
       std::nullopt},
  };
  for (const auto& c : cases) {
    // Clearing Software between cases drops what the previous case wrote, so a quitting case can
    // expect no port.
    FRegistry.DeleteKey(platform::RegHive::LocalMachine, "Software");
    ScriptedForms forms;
    forms.script = c.script;
    TSetupFlow flow(forms, FRegistry, folder);
    // Only a first argument of "S", in either case, skips the forms: with more arguments it
    // installs at once, alone it still shows the start form, and "SS" or a later "S" do not count.
    EXPECT_EQ(flow.FormCreate(c.args), c.outcome) << c.name;
    EXPECT_EQ(forms.shown, c.shown) << c.name;
    EXPECT_EQ(StoredPort(), c.port) << c.name;
    // SetupDone is set exactly when the outcome is Install.
    EXPECT_EQ(flow.SetupDone, c.outcome == TSetupFlow::TOutcome::Install) << c.name;
  }
}

// The unattended install succeeds without a settings file but writes nothing to the store.
TEST_F(SetupFlowTest, DefaultInstallWithoutASettingsFileStillInstalls) {
  ScriptedForms forms;
  TSetupFlow flow(forms, FRegistry, FRoot.path() + "/empty");
  EXPECT_EQ(flow.FormCreate({"S", "x"}), TSetupFlow::TOutcome::Install);
  EXPECT_EQ(forms.shown, (std::vector<std::string>{"timer"}));
  EXPECT_FALSE(FRegistry.KeyExists(platform::RegHive::LocalMachine, kSettingsPath));
}

// A refused write escapes FormCreate as RegistryError, and the timer is never enabled.
TEST_F(SetupFlowTest, RefusedCustomWriteLeavesTheFlowWithoutInstalling) {
  ScriptedForms forms;
  forms.script = {2, 4};
  FRegistry.CreateKey(platform::RegHive::LocalMachine, kSettingsPath);
  FRegistry.RefuseWrites(true);
  TSetupFlow flow(forms, FRegistry, FRoot.path());
  EXPECT_THROW(flow.FormCreate({}), platform::RegistryError);
  EXPECT_EQ(forms.shown, (std::vector<std::string>{"start", "settings"})) << "no timer";
}

// Only the exact class name TFrmLog counts, and a window with process id 0 is skipped; a failed
// enumeration is reported once through the callback while the windows listed are still swept.
TEST(SweepTest, EndsEveryProcessWithALogViewerWindow) {
  fakes::FakeDesktop desktop;
  desktop.windows = {{"TFrmLog", 100}, {"tfrmlog", 101}, {"TFrmLogX", 102},
                     {"TFrmLog", 0},   {"Other", 104},   {"TFrmLog", 105}};
  std::vector<std::string> messages;
  SweepLogViewerWindows(desktop, [&](const std::string& m) { messages.push_back(m); });
  EXPECT_EQ(desktop.terminated, (std::vector<int64_t>{100, 105}));
  EXPECT_TRUE(messages.empty());

  desktop.enumerates = false;
  desktop.terminated.clear();
  SweepLogViewerWindows(desktop, [&](const std::string& m) { messages.push_back(m); });
  EXPECT_EQ(messages,
            (std::vector<std::string>{"Error: Could not obtain process window hook from system."}));
  EXPECT_EQ(desktop.terminated, (std::vector<int64_t>{100, 105}));
}

TEST(SweepTest, WithoutADisplayThereIsNothingToSweep) {
  // DISPLAY is saved so it can be restored; with no display the enumeration succeeds and empties
  // the list, dropping the stale entry.
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display != nullptr ? display : "";
  ::unsetenv("DISPLAY");
  auto desktop = platform::OpenDesktopWindows();
  std::vector<platform::TopLevelWindow> windows{{"stale", 1}};
  EXPECT_TRUE(desktop->EnumerateTopLevelWindows(windows));
  EXPECT_TRUE(windows.empty());
  if (display != nullptr) ::setenv("DISPLAY", saved.c_str(), 1);
}

TEST(SweepTest, TerminateEndsTheProcessButNeverTheSetupItself) {
  auto desktop = platform::OpenDesktopWindows();
  // Ending the setup's own process is ignored, otherwise the test would stop here.
  desktop->TerminateProcess(::getpid());  // ignored: we are still here
  pid_t child = 0;
  char sleep_name[] = "sleep";
  char seconds[] = "30";
  char* argv[] = {sleep_name, seconds, nullptr};
  ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, nullptr), 0);
  desktop->TerminateProcess(child);
  int status = 0;
  // waitpid reaps the child, which must have ended by SIGTERM and not by finishing its sleep.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
}  // namespace zarvo::setup
