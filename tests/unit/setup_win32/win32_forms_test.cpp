// win32_forms_test.cpp - the setup's Win32 windows driven with window messages: what only the
// view does (right to left, fonts, digits-only and masked boxes, tab order, scrolling, the
// shield, pictures) and the forms' behaviour through the same tables as the other views.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "setup/flow/settings_form_rules.h"
#include "setup/forms/form_texts.h"
#include "setup/forms/install_window_description.h"
#include "setup/windows/install_window_win.h"
#include "setup/windows/settings_form_win.h"
#include "setup/windows/start_form_win.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_service_manager.h"
#include "tests/fakes/memory_registry.h"
#include "tests/fakes/service_settings.h"
#include "tests/fakes/temp_root.h"
#include "tests/unit/setup/settings_form_cases.h"
#include "tests/unit/setup_win32/message_box_answerer.h"

namespace zarvo::setup {
namespace {

namespace fs = std::filesystem;
using win32::WindowText;
using win32test::MessageBoxAnswerer;

// A .reg export that the fixture writes as setup/ZarvoCallerID.reg. Port's dword is expected back
// in its box as 13647, and Extra, which has no form row, keeps "01 AB FF". CallHistoryLoginMethod
// has no value here. The path's backslashes are doubled in the file text and are expected doubled
// in the box as well.
constexpr char kSettingsFile[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\OrvelleTamsk\\ZarvoCallerID\\v1]\r\n"
    "\"Port\"=dword:0000354f\r\n"
    "\"CallLogBaseURL\"=\"http://127.0.0.1:4800\"\r\n"
    "\"CallLogTimeout\"=dword:00000005\r\n"
    "\"StatusLoginMethod\"=\"POST\"\r\n"
    "\"StatusLoginPassword\"=\"s3cret\"\r\n"
    "\"CallHistoryFilePath\"=\"C:\\\\Zarvo\\\\history.json\"\r\n"
    "\"Extra\"=hex:01,ab,ff\r\n";

// Runs three rounds, each draining every queued message without waiting and then sleeping 10 ms.
// This lets work posted by handlers, or by the answerer thread's OK, be handled within about 30
// ms.
void Pump() {
  for (int i = 0; i < 3; ++i) {
    while (win32::PumpOneMessage(false)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// With ZARVO_SCREENSHOT_DIR set, asks the watching script to capture the
// display as <name>.png and paints until it has.
void Screenshot(const std::string& name) {
  // When the variable is unset or empty, no screenshot is taken and nothing is checked.
  const char* dir = std::getenv("ZARVO_SCREENSHOT_DIR");
  if (dir == nullptr || *dir == '\0') return;
  const fs::path picture = fs::path(dir) / (name + ".png");
  // Removes any old picture, so the file existing later proves a new capture.
  fs::remove(picture);
  Pump();
  // The .ready file is the signal to the script. Pumping continues meanwhile, so the windows keep
  // painting while they are captured, for at most 20 seconds.
  std::ofstream(fs::path(dir) / (name + ".ready")).put('\n');
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(picture) && std::chrono::steady_clock::now() < give_up) Pump();
  EXPECT_TRUE(fs::exists(picture)) << "no screenshot " << picture;
}

// Both helpers return true only when every bit of the given style is set, not just some of them.
bool HasExStyle(HWND window, DWORD style) {
  return (::GetWindowLongW(window, GWL_EXSTYLE) & style) == style;
}
bool HasStyle(HWND window, DWORD style) {
  return (::GetWindowLongW(window, GWL_STYLE) & style) == style;
}

// Asks the control for its font with WM_GETFONT and reads that font's LOGFONTW. The zeroed start
// means a failed read gives an empty face name and a height of 0.
LOGFONTW FontOf(HWND window) {
  LOGFONTW font{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font,
               &font);
  return font;
}

// A client rectangle's left and top are 0, so right and bottom are the width and height.
SIZE ClientSize(HWND window) {
  RECT r;
  ::GetClientRect(window, &r);
  return {r.right, r.bottom};
}

// Types `keys` into `box` as the keyboard does: the character, then the
// key's release.
void Type(HWND box, const std::string& keys) {
  // Sends each character as WM_CHAR followed by WM_KEYUP with the same code, so rules that react
  // on key release run once per character.
  for (char key : keys) {
    ::SendMessageW(box, WM_CHAR, static_cast<WPARAM>(key), 0);
    ::SendMessageW(box, WM_KEYUP, static_cast<WPARAM>(key), 0);
  }
}

// Show, quit and timer requests do nothing, so a test can read the flow's state without other
// windows appearing.
class NoForms : public TSetupForms {
  void ShowStartForm(TSetupFlow&) override {}
  void ShowSettingsForm(TSetupFlow&) override {}
  void Quit() override {}
  void EnableTimer() override {}
};

// MessageBoxAnswerer is declared last, so its thread starts after the other members exist and is
// stopped first during destruction.
class Win32FormTest : public ::testing::Test {
 protected:
  // The file is written in the constructor body, after every member, FFlow included, is
  // constructed; only forms built later by the tests see it.
  Win32FormTest() { FRoot.WriteFile("setup/ZarvoCallerID.reg", kSettingsFile); }

  zarvo::fakes::TempRoot FRoot;
  NoForms FForms;
  zarvo::fakes::MemoryRegistry FRegistry;
  TSetupFlow FFlow{FForms, FRegistry, FRoot.path() + "/setup"};
  MessageBoxAnswerer FBoxes;
};

// --- TForm2 ---

class StartFormTest : public Win32FormTest {
 protected:
  // Shows the form and pumps its messages, so focus and visibility checks see a painted form.
  StartFormTest() {
    ::ShowWindow(FForm.Handle(), SW_SHOW);
    Pump();
  }
  // Declared in the derived class, so it is built after the base's FFlow exists.
  win32::TForm2 FForm{FFlow};
};

TEST_F(StartFormTest, LooksAsDrawnRightToLeftWithTheNamedFonts) {
  const HWND form = FForm.Handle();
  EXPECT_EQ(WindowText(form), forms::kSetupCaption);
  // Expected sizes scale 96-DPI design pixels: at 144 DPI, MulDiv(684, 144, 96) gives 1026.
  const int dpi = static_cast<int>(FForm.Dpi());
  const SIZE client = ClientSize(form);
  EXPECT_EQ(client.cx, ::MulDiv(684, dpi, 96));
  EXPECT_EQ(client.cy, ::MulDiv(561, dpi, 96));
  EXPECT_TRUE(HasStyle(form, WS_SYSMENU));
  EXPECT_FALSE(HasStyle(form, WS_MINIMIZEBOX));
  EXPECT_FALSE(HasStyle(form, WS_MAXIMIZEBOX));
  EXPECT_FALSE(HasStyle(form, WS_THICKFRAME));

  EXPECT_EQ(::SendMessageW(FForm.Rbtn_Default, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_FALSE(::IsWindowVisible(FForm.Lab_Notice));
  EXPECT_EQ(WindowText(FForm.Btn_Install), texts::kStartBtnInstall);
  EXPECT_TRUE(FForm.InstallShowsShield());
  EXPECT_EQ(WindowText(FForm.Label1), texts::kStartLabel1);
  EXPECT_EQ(WindowText(FForm.LinkLabel1), forms::start_form::kWebAddress);
  // Each control with Persian text has mirrored layout but not the RTL reading flag.
  for (HWND persian : {FForm.Label1, FForm.Rbtn_Default, FForm.Rbtn_Custom, FForm.Lab_Notice,
                       FForm.Btn_Install, FForm.Label2, FForm.Label5}) {
    EXPECT_TRUE(HasExStyle(persian, WS_EX_LAYOUTRTL)) << WindowText(persian);
    EXPECT_FALSE(HasExStyle(persian, WS_EX_RTLREADING)) << WindowText(persian);
  }
  EXPECT_FALSE(HasExStyle(form, WS_EX_LAYOUTRTL));  // the form itself is not mirrored
  EXPECT_EQ(::GetParent(FForm.Image2), FForm.Panel1);
  EXPECT_EQ(::GetParent(FForm.Label3), FForm.Panel1);

  const struct {
    HWND control;
    const wchar_t* family;
    int pixels;
  } fonts[] = {{form, L"Segoe UI", 12},          {FForm.Label1, L"Tahoma", 12},
               {FForm.Lab_Notice, L"Tahoma", 9}, {FForm.Label2, L"Tahoma", 11},
               {FForm.Label3, L"Tahoma", 11},    {FForm.Rbtn_Custom, L"Segoe UI", 12}};
  for (const auto& f : fonts) {
    const LOGFONTW font = FontOf(f.control);
    EXPECT_STREQ(font.lfFaceName, f.family);
    // A negative lfHeight is a character height in pixels: 12 design pixels at 120 DPI gives -15.
    EXPECT_EQ(font.lfHeight, -::MulDiv(f.pixels, dpi, 96));
  }
  for (const char* picture : {forms::start_form::kLogoPicture, forms::start_form::kBannerPicture}) {
    // The test owns each loaded bitmap, so it deletes it after the check.
    HBITMAP bitmap = win32::LoadPicture(picture);
    EXPECT_NE(bitmap, nullptr) << picture;
    ::DeleteObject(bitmap);
  }

  // The two choices are one tab stop, then the button.
  EXPECT_EQ(::GetFocus(), FForm.Rbtn_Default);
  // Tabbing from the default choice skips Rbtn_Custom, because the two choices share one stop.
  EXPECT_EQ(::GetNextDlgTabItem(form, FForm.Rbtn_Default, FALSE), FForm.Btn_Install);
  Screenshot("win32_start_form");
}

TEST_F(StartFormTest, CustomChoiceShowsTheNoticeAndDropsTheShield) {
  ::SendMessageW(FForm.Rbtn_Custom, BM_CLICK, 0, 0);
  EXPECT_TRUE(::IsWindowVisible(FForm.Lab_Notice));
  EXPECT_EQ(WindowText(FForm.Btn_Install), texts::kStartBtnContinue);
  EXPECT_FALSE(FForm.InstallShowsShield());
  Screenshot("win32_start_form_custom");
  ::SendMessageW(FForm.Rbtn_Default, BM_CLICK, 0, 0);
  EXPECT_FALSE(::IsWindowVisible(FForm.Lab_Notice));
  EXPECT_EQ(WindowText(FForm.Btn_Install), texts::kStartBtnInstall);
  EXPECT_TRUE(FForm.InstallShowsShield());
  EXPECT_EQ(FFlow.SetupState, kStateStartForm);
  // Switching the choice back and forth never closes the form.
  EXPECT_FALSE(FForm.Closed());
}

// Each child's name lives in a global atom, which must exist while the form lives and be gone once
// the form is destroyed.
TEST_F(Win32FormTest, EveryPlacedControlCarriesItsNameUntilTheFormGoes) {
  std::vector<HWND> children;
  {
    win32::TForm2 form{FFlow};
    ::EnumChildWindows(
        form.Handle(),
        [](HWND child, LPARAM list) {
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    ASSERT_FALSE(children.empty());
    for (HWND child : children) {
      EXPECT_FALSE(form.NameOf(child).empty());
      EXPECT_EQ(win32::PlacedControlName(child), form.NameOf(child));
    }
    // The form's own window has no placed name, so the lookup returns the empty string.
    EXPECT_EQ(win32::PlacedControlName(form.Handle()), "");
    EXPECT_NE(::GlobalFindAtomW(L"Rbtn_Custom"), 0);
  }
  // The names are global atoms: a form that leaves its own behind would
  // fill the system's table, one form at a time.
  EXPECT_EQ(::GlobalFindAtomW(L"Rbtn_Custom"), 0);
}

// Each case resets the state to kStateStartForm and builds a new form.
TEST_F(Win32FormTest, StartFormInstallLeavesTheChoiceAndEveryOtherCloseQuits) {
  const struct {
    const char* how;
    bool custom;
    uint8_t state;
  } cases[] = {{"install", false, kStateDefaultInstall},
               {"install", true, kStateSettingsForm},
               {"close box", false, kStateQuit},
               {"close box", true, kStateQuit},
               {"Escape", false, kStateQuit},
               {"Enter", false, kStateStartForm}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.how) + (c.custom ? " after custom" : ""));
    FFlow.SetupState = kStateStartForm;
    win32::TForm2 form(FFlow);
    ::ShowWindow(form.Handle(), SW_SHOW);
    if (c.custom) ::SendMessageW(form.Rbtn_Custom, BM_CLICK, 0, 0);
    const std::string how = c.how;
    if (how == "install") ::SendMessageW(form.Btn_Install, BM_CLICK, 0, 0);
    if (how == "close box") ::SendMessageW(form.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    if (how == "Escape" || how == "Enter") {
      const WPARAM key = how == "Escape" ? VK_ESCAPE : VK_RETURN;
      ::PostMessageW(::GetFocus(), WM_KEYDOWN, key, 0);
      // The form's own loop sees the key, as it would the user's.
      ::PostMessageW(form.Handle(), WM_NULL, 0, 0);
      // Escape closes the form, so RunModal handles the posted key and returns. Enter leaves the
      // form open, where RunModal would not return, so only Pump runs.
      if (how == "Escape")
        form.RunModal();
      else
        Pump();
    }
    EXPECT_EQ(int{FFlow.SetupState}, int{c.state});
    // The form is closed exactly when the state has left kStateStartForm, and accepted only after
    // the install button.
    EXPECT_EQ(form.Closed(), c.state != kStateStartForm);
    EXPECT_EQ(form.Accepted(), how == "install");
  }
}

// --- TForm1 ---

class SettingsFormTest : public Win32FormTest {
 protected:
  SettingsFormTest() {
    // The state is set before the form is shown, as the flow would have it when the settings form
    // opens.
    FFlow.SetupState = kStateSettingsForm;
    FForm.Show();
    Pump();
  }
  HWND Box(const char* name) { return FForm.Box(name); }

  win32::TForm1 FForm{FFlow};
};

TEST_F(SettingsFormTest, LooksAsDrawnAndLoadsTheBoxesByName) {
  const HWND form = FForm.Handle();
  const int dpi = static_cast<int>(FForm.Dpi());
  EXPECT_EQ(WindowText(form), forms::kSetupCaption);
  EXPECT_EQ(ClientSize(form).cx, ::MulDiv(684, dpi, 96));
  EXPECT_EQ(WindowText(FForm.Lab_Warning), texts::kSettingsLabWarning);
  EXPECT_TRUE(HasExStyle(FForm.Lab_Warning, WS_EX_LAYOUTRTL));
  EXPECT_EQ(FontOf(FForm.Lab_Warning).lfHeight, -::MulDiv(13, dpi, 96));
  EXPECT_TRUE(HasStyle(FForm.ScrollBox1, WS_VSCROLL));

  for (const auto& row : forms::settings_form::kRows) {
    SCOPED_TRACE(row.ValueName);
    // A null box would make the style checks below meaningless, so ASSERT stops this row.
    HWND box = Box(row.ValueName);
    ASSERT_NE(box, nullptr);
    // ES_NUMBER is set only on Number rows, and ES_PASSWORD only on Masked rows.
    EXPECT_EQ(HasStyle(box, ES_NUMBER), row.Input == forms::settings_form::TInput::Number);
    EXPECT_EQ(HasStyle(box, ES_PASSWORD), row.Input == forms::settings_form::TInput::Masked);
    HWND help = FForm.Control(row.HelpLabel);
    EXPECT_EQ(WindowText(help), forms::settings_form::HelpText(row));
    EXPECT_TRUE(HasExStyle(help, WS_EX_LAYOUTRTL));
    EXPECT_EQ(WindowText(FForm.Control(forms::settings_form::NameLabelName(row))),
              forms::settings_form::NameCaption(row));
  }
  EXPECT_EQ(WindowText(Box("Port")), "13647");
  EXPECT_EQ(WindowText(Box("StatusLoginPassword")), "s3cret");
  EXPECT_EQ(WindowText(Box("CallHistoryFilePath")), "C:\\\\Zarvo\\\\history.json");
  // CallHistoryLoginMethod has no value in the file, so its box loads empty.
  EXPECT_EQ(WindowText(Box("CallHistoryLoginMethod")), "");
  // Loading a well-formed file shows no message box.
  EXPECT_TRUE(FBoxes.Take().empty());

  // Tab order: the rows top to bottom, the file button after its box,
  // then Install and Back; Test Port takes no focus.
  EXPECT_EQ(::GetFocus(), Box("Port"));
  // Walks the tab order from Port: each stop must carry TabOrder's next name, and after the last
  // stop the order wraps back to Port.
  HWND at = Box("Port");
  for (const std::string& name : forms::settings_form::TabOrder()) {
    EXPECT_EQ(FForm.NameOf(at), name);
    at = ::GetNextDlgTabItem(form, at, FALSE);
  }
  EXPECT_EQ(at, Box("Port"));
  Screenshot("win32_settings_form");
}

TEST_F(SettingsFormTest, AChangeOfDpiLaysTheWholeFormOutAgain) {
  // As on a move to a monitor at 150 %: the system suggests the new frame.
  const int dpi = static_cast<int>(FForm.Dpi()) * 3 / 2;
  // SIF_RANGE asks for nMin and nMax only.
  SCROLLINFO before{sizeof before, SIF_RANGE, 0, 0, 0, 0, 0};
  ::GetScrollInfo(FForm.ScrollBox1, SB_VERT, &before);
  const int box_width = ClientSize(Box("Port")).cx;
  RECT frame;
  ::GetWindowRect(FForm.Handle(), &frame);
  // Keeps the top-left corner and scales the width and height by 3/2, as the system's suggestion
  // would.
  RECT suggested{frame.left, frame.top, frame.left + (frame.right - frame.left) * 3 / 2,
                 frame.top + (frame.bottom - frame.top) * 3 / 2};
  ::SendMessageW(FForm.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(static_cast<int>(FForm.Dpi()), dpi);
  // At 144 DPI, the 97-pixel button is MulDiv(97, 144, 96) = 146 wide. The tolerance of 1 absorbs
  // rounding.
  EXPECT_NEAR(ClientSize(FForm.Btn_Setup).cx, ::MulDiv(97, dpi, 96), 1);
  EXPECT_EQ(FontOf(FForm.Btn_Setup).lfHeight, -::MulDiv(12, dpi, 96));
  EXPECT_EQ(FontOf(FForm.Lab_Warning).lfHeight, -::MulDiv(13, dpi, 96));
  EXPECT_NEAR(ClientSize(Box("Port")).cx, box_width * 3 / 2, 1);
  SCROLLINFO after{sizeof after, SIF_RANGE, 0, 0, 0, 0, 0};
  ::GetScrollInfo(FForm.ScrollBox1, SB_VERT, &after);
  // The range count nMax + 1 must grow by the same 3/2 as the rows it scrolls.
  EXPECT_NEAR(after.nMax + 1, (before.nMax + 1) * 3 / 2, 1) << "the scroll range kept the old DPI";
}

TEST_F(SettingsFormTest, TheFocusedBoxIsScrolledIntoView) {
  EXPECT_EQ(FForm.ScrollPosition(), 0);
  ::SetFocus(Box("CallHistoryPassword"));
  // Focusing a box below the visible area must scroll it fully inside ScrollBox1.
  EXPECT_GT(FForm.ScrollPosition(), 0);
  RECT area, row;
  ::GetWindowRect(FForm.ScrollBox1, &area);
  ::GetWindowRect(Box("CallHistoryPassword"), &row);
  EXPECT_GE(row.top, area.top);
  EXPECT_LE(row.bottom, area.bottom);
  Screenshot("win32_settings_form_scrolled");
  ::SendMessageW(FForm.ScrollBox1, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(FForm.ScrollPosition(), 0);
}

TEST_F(SettingsFormTest, TypingRulesActOnEveryKeyReleaseAndBoxesTakeDigitsOnly) {
  // Each case starts from an empty box, types one character at a time, and records the text after
  // each key release.
  for (const auto& c : cases::kTypingCases) {
    SCOPED_TRACE(std::string(c.box) + " " + c.typed);
    HWND box = Box(c.box);
    ::SetWindowTextW(box, L"");
    std::vector<std::string> shown;
    for (char key : std::string(c.typed)) {
      Type(box, std::string(1, key));
      shown.push_back(WindowText(box));
    }
    EXPECT_EQ(shown, c.shown);
  }
  ::SetWindowTextW(Box("Port"), L"");
  // ES_NUMBER rejects "a" and "-", leaving only "8".
  Type(Box("Port"), "a8-");
  EXPECT_EQ(WindowText(Box("Port")), "8");
}

TEST_F(SettingsFormTest, LeavingABoxChecksItOnceTheFocusHasMoved) {
  for (const auto& c : cases::kLeavingCases) {
    SCOPED_TRACE(std::string(c.box) + " '" + c.text + "'");
    ::SetFocus(Box(c.box));
    win32::SetWindowTextUtf8(Box(c.box), c.text);
    ::SetFocus(Box("CallLogResource") == Box(c.box) ? Box("Port") : Box("CallLogResource"));
    Pump();
    const auto messages = FBoxes.Take();
    if (c.message == nullptr) {
      EXPECT_TRUE(messages.empty());
    } else {
      // A failing box shows exactly one message and takes the focus back; in both outcomes the
      // typed text stays.
      EXPECT_EQ(messages, std::vector<std::string>{c.message});
      EXPECT_EQ(::GetFocus(), Box(c.box));
    }
    EXPECT_EQ(WindowText(Box(c.box)), c.text);
    // An empty box passes when the next case leaves it.
    ::SetWindowTextW(Box(c.box), L"");
  }
}

TEST_F(SettingsFormTest, AClickThatLeavesABoxWaitsForItsCheck) {
  ::SetFocus(Box("StatusLoginMethod"));
  win32::SetWindowTextUtf8(Box("StatusLoginMethod"), "PUT");
  ::SendMessageW(FForm.Btn_Setup, BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(FBoxes.Take(), std::vector<std::string>{kMethodRuleMessage});
  EXPECT_EQ(::GetFocus(), Box("StatusLoginMethod"));
  EXPECT_FALSE(FForm.Closed());
  EXPECT_EQ(FFlow.SetupState, kStateSettingsForm);

  // The lowercase "get" passes, so the same click closes the form with "OK" and
  // kStateCustomInstall.
  win32::SetWindowTextUtf8(Box("StatusLoginMethod"), "get");
  ::SendMessageW(FForm.Btn_Setup, BM_CLICK, 0, 0);
  Pump();
  EXPECT_TRUE(FBoxes.Take().empty());
  EXPECT_TRUE(FForm.Closed());
  EXPECT_EQ(FForm.Result(), "OK");
  EXPECT_EQ(FFlow.SetupState, kStateCustomInstall);
}

TEST_F(SettingsFormTest, InstallWritesTheBoxesIntoTheValuesThatExist) {
  ::SetWindowTextW(Box("Port"), L"");  // a number row left empty keeps its value
  ::SetWindowTextW(Box("CallLogTimeout"), L"12");
  ::SetWindowTextW(Box("CallHistoryLoginMethod"), L"POST");  // no value in the file
  ::SendMessageW(FForm.Btn_Setup, BM_CLICK, 0, 0);
  EXPECT_EQ(FFlow.SetupState, kStateCustomInstall);
  const TRegKeyInfo& settings = *FFlow.CustomSettings;
  // Port was emptied but keeps 13647, Extra has no row and keeps its loaded bytes, and
  // CallHistoryLoginMethod is not added because the file has no such value.
  EXPECT_EQ(settings.GetValueByKey("Port"), "13647");
  EXPECT_EQ(settings.GetValueByKey("CallLogTimeout"), "12");
  EXPECT_EQ(settings.GetValueByKey("Extra"), "01 AB FF");  // no row: as loaded
  EXPECT_EQ(settings.FindValueByName("CallHistoryLoginMethod"), -1);
}

TEST_F(Win32FormTest, SettingsFormBackDropsTheEditsAndEveryOtherCloseQuits) {
  const struct {
    const char* how;
    uint8_t state;
    const char* result;
  } cases[] = {{"Back", kStateStartForm, "cancel"},
               {"close box", kStateQuit, ""},
               {"Escape in a box", kStateQuit, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    FFlow.SetupState = kStateSettingsForm;
    win32::TForm1 form(FFlow);
    form.Show();
    win32::SetWindowTextUtf8(form.Box("Port"), "8080");
    const std::string how = c.how;
    if (how == "Back") ::SendMessageW(form.Btn_Back, BM_CLICK, 0, 0);
    if (how == "close box") ::SendMessageW(form.Handle(), WM_CLOSE, 0, 0);
    if (how == "Escape in a box") {
      ::PostMessageW(form.Box("CallLogResource"), WM_KEYDOWN, VK_ESCAPE, 0);
      form.RunModal();
    }
    EXPECT_TRUE(form.Closed());
    EXPECT_EQ(int{FFlow.SetupState}, int{c.state});
    EXPECT_EQ(form.Result(), c.result);
    EXPECT_EQ(FFlow.CustomSettings->GetValueByKey("Port"), "13647");
  }
}

TEST_F(SettingsFormTest, TestPortAndTheFilePicker) {
  ::SetWindowTextW(Box("Port"), L"");
  ::SetFocus(Box("CallLogResource"));
  ::SendMessageW(FForm.Btn_TestPort, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  ::SendMessageW(FForm.Btn_TestPort, WM_LBUTTONUP, 0, 0);
  Pump();
  const auto messages = FBoxes.Take();
  ASSERT_EQ(messages.size(), 1u);
  // The message starts with U+202B, Unicode's right-to-left embedding mark.
  EXPECT_TRUE(messages[0].starts_with("\u202B")) << messages[0];
  EXPECT_EQ(::GetFocus(), Box("Port"));

  // A nullopt answer leaves the path unchanged, and a string answer replaces it in the box.
  FForm.SetSaveDialogAnswerForTesting(std::nullopt);
  ::SendMessageW(FForm.Btn__CallHistoryFilePath, BM_CLICK, 0, 0);
  EXPECT_EQ(WindowText(Box("CallHistoryFilePath")), "C:\\\\Zarvo\\\\history.json");
  FForm.SetSaveDialogAnswerForTesting("C:\\data\\calls.json");
  ::SendMessageW(FForm.Btn__CallHistoryFilePath, BM_CLICK, 0, 0);
  EXPECT_EQ(WindowText(Box("CallHistoryFilePath")), "C:\\data\\calls.json");
}

// --- TFrmInstallService ---

class InstallWindowTest : public Win32FormTest {
 protected:
  // Builds a new install window over the fake registry, service manager, clock and empty resource
  // table.
  std::unique_ptr<win32::TFrmInstallService> Window() {
    return std::make_unique<win32::TFrmInstallService>(
        forms::TSetupParts{FRegistry, FManager, *FResources, FClock, FRoot.path() + "/setup"},
        nullptr, nullptr);
  }
  zarvo::fakes::FakeServiceManager FManager;
  zarvo::fakes::FakeClock FClock;
  std::unique_ptr<platform::ProgramResources> FResources = platform::ResourcesFromTable({});
};

TEST_F(InstallWindowTest, LooksAsDrawnAndCannotBeClosedBeforeTheSequenceRuns) {
  auto window = Window();
  const HWND handle = window->Handle();
  const int dpi = static_cast<int>(window->Dpi());
  EXPECT_EQ(WindowText(handle), forms::install_window::kCaption);
  EXPECT_FALSE(HasStyle(handle, WS_CAPTION));
  EXPECT_FALSE(HasStyle(handle, WS_BORDER));
  EXPECT_EQ(ClientSize(handle).cx, ::MulDiv(397, dpi, 96));
  EXPECT_EQ(ClientSize(handle).cy, ::MulDiv(112, dpi, 96));
  EXPECT_EQ(WindowText(window->Label1), "Progressing ...");
  EXPECT_EQ(FontOf(window->Label1).lfWeight, FW_BOLD);
  EXPECT_STREQ(FontOf(window->Label1).lfFaceName, L"Tahoma");
  EXPECT_TRUE(HasStyle(window->AdvProgressBar1, PBS_MARQUEE));
  EXPECT_FALSE(::IsWindowVisible(window->BtnClose));

  // FormCreate with these arguments succeeds and starts the timer.
  ASSERT_TRUE(window->FormCreate({"S", "x"}));
  EXPECT_TRUE(window->TimerRunning());
  ::ShowWindow(handle, SW_SHOW);
  Screenshot("win32_install_window");
  // Alt+F4 and Escape before Timer1's tick are refused.
  ::SendMessageW(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
  ::PostMessageW(handle, WM_KEYDOWN, VK_ESCAPE, 0);
  Pump();
  // Alt+F4 and Escape sent before the first tick leave the window open with no exit code and no
  // service manager calls.
  EXPECT_TRUE(::IsWindowVisible(handle));
  EXPECT_FALSE(window->ExitCode().has_value());
  EXPECT_TRUE(FManager.calls.empty());
}

TEST_F(InstallWindowTest, AServiceThatCannotBeStoppedShowsCloseWhichEndsWithOne) {
  // Nothing is written or deleted on this path.
  FManager.service.installed = true;
  FManager.service.name = "CallerID_Service";
  FManager.service.status.state = platform::ServiceState::Running;
  FManager.service.on_query = zarvo::fakes::FakeServiceManager::NeverStops();
  auto window = Window();
  ASSERT_TRUE(window->FormCreate({"S", "x"}));
  ::ShowWindow(window->Handle(), SW_SHOW);
  ::SendMessageW(window->Handle(), WM_TIMER, win32::TFrmInstallService::kTimer1, 0);
  EXPECT_FALSE(window->TimerRunning());
  EXPECT_EQ(WindowText(window->Label1), "Error in Uninstalling service");
  // The failed stop stops the timer, shows the error and makes BtnClose visible; the exit code is
  // set only once BtnClose is clicked.
  EXPECT_TRUE(::IsWindowVisible(window->BtnClose));
  Screenshot("win32_install_window_failed");
  EXPECT_FALSE(window->ExitCode().has_value());
  ::SendMessageW(window->BtnClose, BM_CLICK, 0, 0);
  EXPECT_EQ(window->ExitCode(), forms::install_window::kExitFailed);
}

TEST_F(InstallWindowTest, AnOperatingSystemErrorShowsTheErrorBoxAndEscapeEndsWithOne) {
  // Opening the service manager fails with access denied. That error's message appears in a box,
  // BtnClose stays hidden, and Escape then ends with kExitFailed.
  FManager.open_error = platform::kErrorAccessDenied;
  auto window = Window();
  ASSERT_TRUE(window->FormCreate({"S", "x"}));
  ::ShowWindow(window->Handle(), SW_SHOW);
  ::SendMessageW(window->Handle(), WM_TIMER, win32::TFrmInstallService::kTimer1, 0);
  EXPECT_EQ(FBoxes.Take(),
            std::vector<std::string>{platform::ServiceErrorMessage(platform::kErrorAccessDenied)});
  EXPECT_FALSE(::IsWindowVisible(window->BtnClose));
  ::PostMessageW(window->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  Pump();
  EXPECT_EQ(window->ExitCode(), forms::install_window::kExitFailed);
}

TEST_F(InstallWindowTest, AMissingOrDamagedSettingsFileIsToldAndNothingOfItIsWritten) {
  const std::string path = FRoot.path() + "/setup/ZarvoCallerID.reg";
  const struct {
    const char* what;
    std::string contents;  // empty: no file
  } cases[] = {{"missing", ""},
               // Good values first: none of them may reach the store.
               {"damaged", std::string(kSettingsFile) + "\"CallLogTimeout\"=dword:xyz\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    if (!c.contents.empty()) FRoot.WriteFile("setup/ZarvoCallerID.reg", c.contents);
    {
      FFlow.SetupState = kStateSettingsForm;
      win32::TForm1 form{FFlow};
      form.Show();
      Pump();
      // Both a missing file and a damaged file give one kRegFileNotFound message and an empty Port
      // box. Setup still moves on with zero custom values.
      EXPECT_EQ(FBoxes.Take(), std::vector<std::string>{kRegFileNotFound});
      EXPECT_EQ(WindowText(form.Box("Port")), "");
      ::SendMessageW(form.Btn_Setup, BM_CLICK, 0, 0);
      EXPECT_EQ(FFlow.SetupState, kStateCustomInstall);
      EXPECT_EQ(FFlow.CustomSettings->Count(), 0);
    }
    // The "S" switch imports nothing, and the installation goes on.
    auto window = Window();
    ASSERT_TRUE(window->FormCreate({"S", "x"}));
    EXPECT_TRUE(window->TimerRunning());
    // The install window starts anyway, and no Port value reaches the registry.
    EXPECT_FALSE(FRegistry.Get(zarvo::fakes::kServiceSettingsKey, "Port").has_value());
  }
}

TEST_F(InstallWindowTest, ClosingTheStartFormQuitsWithoutTouchingAnything) {
  auto window = Window();
  // The start form is modal inside FormCreate: close it from its own loop.
  ::PostMessageW(nullptr, WM_NULL, 0, 0);
  // Looks for the visible form by the setup caption every 20 ms, up to 500 times, and posts
  // WM_CLOSE to it once found.
  std::thread closer([] {
    for (int i = 0; i < 500; ++i) {
      HWND form = ::FindWindowW(nullptr, win32::Wide(forms::kSetupCaption).c_str());
      if (form != nullptr && ::IsWindowVisible(form)) {
        ::PostMessageW(form, WM_CLOSE, 0, 0);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  // Closing the start form makes FormCreate return false, with no timer, no service manager calls
  // and no registry writes.
  EXPECT_FALSE(window->FormCreate({}));
  closer.join();
  EXPECT_FALSE(window->TimerRunning());
  EXPECT_TRUE(FManager.calls.empty());
  EXPECT_FALSE(FRegistry.Get(zarvo::fakes::kServiceSettingsKey, "Port").has_value());
}

}  // namespace
}  // namespace zarvo::setup
