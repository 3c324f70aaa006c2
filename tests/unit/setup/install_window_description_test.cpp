// install_window_description_test.cpp - TFrmInstallService's description: the progress window's
// places, the flow before it shows, the sequence on the timer's tick, and the ways out with their
// exit codes, through a fake view.
//
// The service manager and the clock are fakes; the files go to a temporary
// root.
#include "setup/forms/install_window_description.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_service_manager.h"
#include "tests/fakes/memory_registry.h"
#include "tests/fakes/service_settings.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::setup::forms {
namespace {

namespace iw = install_window;
using zarvo::fakes::FakeServiceManager;

// The registry key that both settings sources write to: the fixture's .reg file and the fake
// settings form. Reading "Port" back from it tells which source was applied.
const std::string kSettingsPath = zarvo::fakes::kServiceSettingsKey;
const uint8_t kServiceBytes[] = {0x7F, 'E', 'L', 'F', 1};
const uint8_t kDllBytes[] = {'d', 'l', 'l'};

// Records each call the window makes on its view in public fields, and answers the two forms from
// scripted values, so tests can assert on what the user would have seen.
class FakeInstallView : public TInstallWindowView {
 public:
  void SetStatusText(const std::string& text) override { status = text; }
  // Runs on_messages when it is set, which lets a test act at the moment the window yields to the
  // message loop.
  void ProcessMessages() override {
    if (on_messages) on_messages();
  }
  void ShowCloseButton() override { close_button = true; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ShowErrorBox(const std::string& text) override { errors.push_back(text); }
  void StartTimer() override { timer = true; }
  void StopTimer() override { timer = false; }
  // Each call takes the front of next_states as the start form's choice and removes it. An empty
  // queue stands for the form being closed, kStateQuit, so {kStateSettingsForm} gives the settings
  // form on the first call and quit on any later one.
  void ShowStartForm(TSetupFlow& flow) override {
    forms.push_back("start");
    flow.SetupState = next_states.empty() ? kStateQuit : next_states.front();
    if (!next_states.empty()) next_states.erase(next_states.begin());
  }
  void ShowSettingsForm(TSetupFlow& flow) override {
    forms.push_back("settings");
    flow.CustomSettings = std::make_unique<TRegKeyInfo>("");
    flow.CustomSettings->SetRegistryPath("HKEY_LOCAL_MACHINE\\" + kSettingsPath);
    flow.CustomSettings->AddValue("Port", rvtDWord, uint32_t{4242});
    flow.SetupState = kStateCustomInstall;
  }
  // Records the code instead of ending, so a test can count how often the program would end and
  // with which code.
  void EndProgram(int exit_code) override { exit_codes.push_back(exit_code); }

  // Starts at Label1's designed caption, so a status the window never sets still compares equal to
  // that caption.
  std::string status = iw::Label1.Text;
  bool close_button = false;
  bool timer = false;
  std::vector<std::string> messages, errors, forms;
  std::vector<uint8_t> next_states;
  std::vector<int> exit_codes;
  std::function<void()> on_messages;
};

class InstallWindowTest : public ::testing::Test {
 protected:
  // Every test starts with this file under the root. Its Port 0x1f90 is 8080, the value the
  // default install is expected to write.
  InstallWindowTest() {
    FRoot.WriteFile("setup/ZarvoCallerID.reg",
                    "[HKEY_LOCAL_MACHINE\\" + kSettingsPath + "]\n\"Port\"=dword:00001f90\n");
  }
  // Builds the window on first use from the fakes and the root's setup folder. The case loop
  // resets FWindow before replacing FView, so each case's window is built after its view is ready.
  TInstallWindow& Window() {
    if (!FWindow)
      FWindow = std::make_unique<TInstallWindow>(
          FView, TSetupParts{FRegistry, FManager, *FResources, FClock, FRoot.path() + "/setup"});
    return *FWindow;
  }

  zarvo::fakes::TempRoot FRoot;
  zarvo::fakes::MemoryRegistry FRegistry;
  FakeServiceManager FManager;
  zarvo::fakes::FakeClock FClock;
  std::unique_ptr<platform::ProgramResources> FResources = platform::ResourcesFromTable(
      {{"Service", kServiceBytes, kServiceBytes + sizeof kServiceBytes},
       {"Dll", kDllBytes, kDllBytes + sizeof kDllBytes}});
  FakeInstallView FView;
  std::unique_ptr<TInstallWindow> FWindow;
};

// With the arguments {"S", "x"} no form shows: FormCreate applies the .reg file and starts the
// timer at once. The service work waits for the tick, which stops the timer and ends on
// "Complete." with kExitCompleted.
TEST_F(InstallWindowTest, UnattendedInstallRunsOnTheTickAndEndsWithZero) {
  ASSERT_TRUE(Window().FormCreate({"S", "x"}));
  EXPECT_TRUE(FView.forms.empty());
  EXPECT_TRUE(FView.timer);
  EXPECT_TRUE(FRegistry.Get(kSettingsPath, "Port").has_value());
  Window().Timer1Timer();
  EXPECT_FALSE(FView.timer);
  EXPECT_EQ(FView.status, "Complete.");
  EXPECT_EQ(FView.exit_codes, std::vector<int>{iw::kExitCompleted});
  EXPECT_EQ(FManager.service.status.state, platform::ServiceState::Running);
}

TEST_F(InstallWindowTest, TheFormsDecideWhatIsWritten) {
  const struct {
    const char* name;
    std::vector<uint8_t> start_form_choices;
    bool installs;
    std::vector<std::string> forms;
    std::optional<uint32_t> port;
  } cases[] = {
      // In this order: each case writes over the one before.
      {"start form closed", {}, false, {"start"}, std::nullopt},
      {"default", {kStateDefaultInstall}, true, {"start"}, 8080},
      {"custom", {kStateSettingsForm}, true, {"start", "settings"}, 4242},
  };
  // Each case gets a fresh view and window but keeps FRegistry. The closed form writes nothing,
  // the default then writes the file's 8080, and custom overwrites it with 4242.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FWindow.reset();
    FView = FakeInstallView();
    FView.next_states = c.start_form_choices;
    // FormCreate reports whether an install follows, and the timer runs exactly then. No service
    // manager call and no exit happen before the tick.
    EXPECT_EQ(Window().FormCreate({}), c.installs);
    EXPECT_EQ(FView.forms, c.forms);
    EXPECT_EQ(FView.timer, c.installs);
    const auto port = FRegistry.Get(kSettingsPath, "Port");
    ASSERT_EQ(port.has_value(), c.port.has_value());
    if (port) {
      // Compares the DWORD's two low bytes, little-endian: 4242 is 0x1092, so 0x92 | 0x10 << 8
      // gives 4242. Both expected ports fit in 16 bits.
      EXPECT_EQ(port->data[0] | port->data[1] << 8, int(*c.port));
    }
    EXPECT_TRUE(FManager.calls.empty());
    EXPECT_TRUE(FView.exit_codes.empty());
  }
}

TEST_F(InstallWindowTest, TheWindowCannotBeClosedBeforeOrWhileTheSequenceRuns) {
  ASSERT_TRUE(Window().FormCreate({"S", "x"}));
  EXPECT_FALSE(Window().FormCloseQuery());
  bool refused_while_running = false;
  // The hook runs inside the fake manager's call, so FormCloseQuery is asked while Timer1Timer is
  // still in its sequence.
  FManager.on_call = [&](const std::string& call) {
    if (call == "CreateService CallerID_Service")
      refused_while_running = !Window().FormCloseQuery();
  };
  Window().Timer1Timer();
  EXPECT_TRUE(refused_while_running);
  EXPECT_EQ(FView.exit_codes, std::vector<int>{iw::kExitCompleted});
}

// A step that reports failure names itself in the status and shows the close button without
// ending. Only BtnCloseClick ends the program, with kExitFailed.
TEST_F(InstallWindowTest, AReportedFailureShowsCloseWhichEndsWithOne) {
  FManager.on_call = [this](const std::string& call) {
    if (call == "Start") FManager.service.start_error = platform::kErrorServiceRequestTimeout;
  };
  ASSERT_TRUE(Window().FormCreate({"S", "x"}));
  Window().Timer1Timer();
  EXPECT_EQ(FView.status, "Error in StartService Service");
  EXPECT_TRUE(FView.close_button);
  EXPECT_TRUE(FView.exit_codes.empty());
  Window().BtnCloseClick();
  Window().BtnCloseClick();  // the program ends once
  EXPECT_EQ(FView.exit_codes, std::vector<int>{iw::kExitFailed});
}

TEST_F(InstallWindowTest, AnOperatingSystemErrorShowsTheErrorBoxAndClosingEndsWithOne) {
  // Access denied on opening the service manager shows that error's message in an error box. The
  // status names the call and the uninstall step, and no close button appears. Closing the window
  // is allowed and ends with kExitFailed.
  FManager.open_error = platform::kErrorAccessDenied;
  ASSERT_TRUE(Window().FormCreate({"S", "x"}));
  Window().Timer1Timer();
  EXPECT_EQ(FView.errors,
            std::vector<std::string>{platform::ServiceErrorMessage(platform::kErrorAccessDenied)});
  EXPECT_EQ(FView.status, "Failed to OpenSCManager in Uninstalling CallerID_Service");
  EXPECT_FALSE(FView.close_button);
  EXPECT_TRUE(FView.exit_codes.empty());
  EXPECT_TRUE(Window().FormCloseQuery());
  EXPECT_EQ(FView.exit_codes, std::vector<int>{iw::kExitFailed});
}

// The settings form is chosen while the registry refuses writes. FormCreate still returns true,
// yet one error box shows, the timer never starts and no service call is made. Only the close
// remains, which ends with kExitFailed.
TEST_F(InstallWindowTest, ARefusedSettingsWriteLeavesTheWindowWithoutInstalling) {
  FRegistry.Set(kSettingsPath, "Port", platform::MakeDWordValue(1));
  FRegistry.RefuseWrites(true);
  FView.next_states = {kStateSettingsForm};
  ASSERT_TRUE(Window().FormCreate({}));
  EXPECT_EQ(FView.errors.size(), 1u);
  EXPECT_FALSE(FView.timer);
  EXPECT_EQ(FView.status, "Progressing ...");
  EXPECT_TRUE(FManager.calls.empty());
  EXPECT_TRUE(Window().FormCloseQuery());
  EXPECT_EQ(FView.exit_codes, std::vector<int>{iw::kExitFailed});
}

TEST(InstallWindowLooks, ControlsKeepTenPixelsOffTheEdge) {
  EXPECT_EQ(iw::kWindowSize, (TSize{397, 112}));
  EXPECT_EQ(iw::Panel1.Rect, (TRect{0, 0, 397, 112}));
  // Each control must lie inside the window less kPanelBorder on every side.
  for (const TControlLook* c : {&iw::Label1, &iw::AdvProgressBar1, &iw::BtnClose}) {
    SCOPED_TRACE(c->Name);
    EXPECT_GE(c->Rect.Left, iw::kPanelBorder);
    EXPECT_GE(c->Rect.Top, iw::kPanelBorder);
    EXPECT_LE(c->Rect.Right(), iw::kWindowSize.Width - iw::kPanelBorder);
    EXPECT_LE(c->Rect.Bottom(), iw::kWindowSize.Height - iw::kPanelBorder);
  }
  // The controls are stacked top to bottom without overlap: label, then progress bar, then close
  // button.
  EXPECT_LE(iw::Label1.Rect.Bottom(), iw::AdvProgressBar1.Rect.Top);
  EXPECT_LE(iw::AdvProgressBar1.Rect.Bottom(), iw::BtnClose.Rect.Top);
  EXPECT_TRUE(iw::Label1.Font.Bold);
  EXPECT_EQ(iw::Label1.Font.Pixels, 11);
}

}  // namespace
}  // namespace zarvo::setup::forms
