// settings_form_description_test.cpp - TForm1's description: the row table and its places, loading
// and writing back the settings file, the checks while typing and leaving, Test Port, the file
// picker and every way of closing, through a fake view.
#include "setup/forms/settings_form_description.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <map>
#include <set>

#include "setup/forms/form_texts.h"
#include "tests/fakes/memory_registry.h"
#include "tests/fakes/temp_root.h"
#include "tests/unit/setup/settings_form_cases.h"

namespace zarvo::setup::forms {
namespace {

namespace sf = settings_form;
namespace net = boost::asio;

// Port first, a value the form has no row for (Extra), and no
// CallHistoryLoginMethod.
constexpr char kSettingsFile[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\OrvelleTamsk\\ZarvoCallerID\\v1]\r\n"
    "\"Port\"=dword:0000354f\r\n"
    "\"callLogBaseURL\"=\"http://127.0.0.1:4800\"\r\n"
    "\"CallLogTimeout\"=dword:00000005\r\n"
    "\"StatusLoginMethod\"=\"POST\"\r\n"
    "\"StatusLoginPassword\"=\"s3cret\"\r\n"
    "\"CallHistoryFilePath\"=\"C:\\\\Zarvo\\\\history.json\"\r\n"
    "\"Extra\"=hex:01,ab,ff\r\n";

// FakeSettingsView keeps everything the form does to the view in public fields, so a test can set
// up box texts, focus and the picked file beforehand and read back the messages, the focus and the
// kind of close afterwards.
class FakeSettingsView : public TSettingsFormView {
 public:
  // A box the view has never been given reads as empty, and find does not create an entry, so
  // boxes.count still shows which rows the form never filled.
  std::string BoxText(const std::string& name) const override {
    const auto box = boxes.find(name);
    return box == boxes.end() ? std::string() : box->second;
  }
  void SetBoxText(const std::string& name, const std::string& text) override { boxes[name] = text; }
  std::optional<std::string> FocusedBox() const override { return focused; }
  void FocusBox(const std::string& name) override { focused = name; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  // Returns what the test put in picked; while it is unset the picker acts as if cancelled.
  std::optional<std::string> PickSaveFile() override { return picked; }
  // closed holds "OK" or "cancel"; tests clear it to "" to check that a click did not close the
  // form.
  void CloseAccepted() override { closed = "OK"; }
  void CloseCancelled() override { closed = "cancel"; }

  // Types `keys` at the end of the box, one by one, releasing each.
  std::vector<std::string> Type(TSettingsForm& form, const std::string& box,
                                const std::string& keys) {
    // Each key is appended and BoxKeyUp is called as on a key release, and the text is recorded
    // after the form's rule has run, e.g. the fifth key of "70000" makes Port read "70000", which
    // the port rule replaces with "13647".
    std::vector<std::string> shown;
    for (char key : keys) {
      boxes[box] += key;
      form.BoxKeyUp(box);
      shown.push_back(boxes[box]);
    }
    return shown;
  }

  // Keyed by the row's value name, not by the edit control's name.
  std::map<std::string, std::string> boxes;
  std::optional<std::string> focused;
  std::vector<std::string> messages;
  std::optional<std::string> picked;
  std::string closed;
};

// The flow here only carries SetupState and the loaded settings, so showing forms, quitting and
// the timer do nothing.
class NoForms : public TSetupForms {
  void ShowStartForm(TSetupFlow&) override {}
  void ShowSettingsForm(TSetupFlow&) override {}
  void Quit() override {}
  void EnableTimer() override {}
};

class SettingsFormTest : public ::testing::Test {
 protected:
  // The file is written in the constructor body, after FFlow already exists, so the flow must not
  // read it before FormShow; the missing-file test below confirms that FormShow does the reading.
  SettingsFormTest() {
    FRoot.WriteFile("setup/ZarvoCallerID.reg", kSettingsFile);
    // The flow starts in the settings-form state, as after the start form's custom choice.
    FFlow.SetupState = kStateSettingsForm;
  }
  void Show() { FForm.FormShow(); }
  // Reads the flow's CustomSettings, which holds what Install wrote back, not the view's boxes.
  std::string Stored(const std::string& name) { return FFlow.CustomSettings->GetValueByKey(name); }

  // Declaration order is construction order: the root, forms and registry must exist before FFlow,
  // and FView and FFlow before FForm, because each is built from those above it.
  zarvo::fakes::TempRoot FRoot;
  NoForms FForms;
  zarvo::fakes::MemoryRegistry FRegistry;
  TSetupFlow FFlow{FForms, FRegistry, FRoot.path() + "/setup"};
  FakeSettingsView FView;
  TSettingsForm FForm{FView, FFlow};
};

// The file lists callLogBaseURL with a lower-case first letter, and the path keeps the doubled
// backslashes it has in the file text.
TEST_F(SettingsFormTest, ShowFillsTheBoxesOfTheValuesTheFileHas) {
  Show();
  EXPECT_EQ(FView.boxes["Port"], "13647");
  // Found without regard to case, filled under the row's own name.
  EXPECT_EQ(FView.boxes["CallLogBaseURL"], "http://127.0.0.1:4800");
  EXPECT_EQ(FView.boxes["StatusLoginPassword"], "s3cret");
  EXPECT_EQ(FView.boxes["CallHistoryFilePath"], "C:\\\\Zarvo\\\\history.json");
  // A row with no value in the file gets no box text, and a file value with no row (Extra) gets no
  // box.
  EXPECT_EQ(FView.boxes.count("CallHistoryLoginMethod"), 0u);
  EXPECT_EQ(FView.boxes.count("Extra"), 0u);
  EXPECT_TRUE(FView.messages.empty());
}

TEST_F(SettingsFormTest, InstallWritesTheBoxesIntoTheValuesThatExist) {
  Show();
  FView.boxes["Port"] = "";                        // a number row left empty keeps the file's value
  FView.boxes["CallLogTimeout"] = "12";            // a number row
  FView.boxes["CallLogBaseURL"] = "";              // a text row left empty writes an empty text
  FView.boxes["StatusLoginMethod"] = "get";        // kept as typed
  FView.boxes["CallHistoryLoginMethod"] = "POST";  // no value in the file: not added
  // Install writes the boxes into the loaded values, sets the custom-install state and closes as
  // accepted.
  FForm.Btn_SetupClick();
  EXPECT_EQ(FView.closed, "OK");
  EXPECT_EQ(FFlow.SetupState, kStateCustomInstall);
  EXPECT_EQ(Stored("Port"), "13647");
  EXPECT_EQ(Stored("CallLogTimeout"), "12");
  EXPECT_EQ(Stored("CallLogBaseURL"), "");
  EXPECT_EQ(Stored("StatusLoginMethod"), "get");
  // Extra, which no row touches, stays as it was loaded, read back as its hex bytes.
  EXPECT_EQ(Stored("Extra"), "01 AB FF");
  EXPECT_EQ(FFlow.CustomSettings->FindValueByName("CallHistoryLoginMethod"), -1);
  // Seven is the number of values in the file; the POST typed for CallHistoryLoginMethod added
  // none.
  EXPECT_EQ(FFlow.CustomSettings->Count(), 7);
}

TEST_F(SettingsFormTest, BackDropsTheEditsAndEveryOtherCloseQuits) {
  Show();
  FView.boxes["Port"] = "8080";
  // Back closes as cancelled and sets the start-form state, so the close query that follows lets
  // the window close without turning it into a quit.
  FForm.Btn_BackClick();
  EXPECT_EQ(FView.closed, "cancel");
  bool can_close = false;
  FForm.FormCloseQuery(can_close);
  EXPECT_TRUE(can_close);
  EXPECT_EQ(FFlow.SetupState, kStateStartForm);
  // The 8080 typed before Back never reaches CustomSettings.
  EXPECT_EQ(Stored("Port"), "13647");

  // Only a close in the settings-form state is the user closing the window, so it becomes a quit;
  // states left by Install or Back pass unchanged, and every close query allows the close.
  const struct {
    uint8_t before, after;
  } closes[] = {{kStateSettingsForm, kStateQuit},
                {kStateCustomInstall, kStateCustomInstall},
                {kStateStartForm, kStateStartForm}};
  for (const auto& c : closes) {
    FFlow.SetupState = c.before;
    can_close = false;
    FForm.FormCloseQuery(can_close);
    EXPECT_TRUE(can_close);
    EXPECT_EQ(int{FFlow.SetupState}, int{c.after});
  }
}

TEST_F(SettingsFormTest, WithoutASettingsFileTheBoxesStayEmptyAndInstallWritesNothing) {
  // Without the file, Show reports kRegFileNotFound once and fills no box.
  std::remove((FRoot.path() + "/setup/ZarvoCallerID.reg").c_str());
  Show();
  EXPECT_EQ(FView.messages, std::vector<std::string>{kRegFileNotFound});
  EXPECT_TRUE(FView.boxes.empty());
  FView.boxes["Port"] = "8080";
  FForm.Btn_SetupClick();
  EXPECT_EQ(FFlow.SetupState, kStateCustomInstall);
  // Nothing was loaded, so Install has no values to write into and adds none, not even the typed
  // Port.
  EXPECT_EQ(FFlow.CustomSettings->Count(), 0);
}

// Each case starts from an empty box; for CallLogTimeout "05" the first release turns "0" into
// "1", then the 5 is appended, giving "15".
TEST_F(SettingsFormTest, TypingRulesActOnEveryKeyRelease) {
  for (const auto& c : cases::kTypingCases) {
    SCOPED_TRACE(std::string(c.box) + " " + c.typed);
    FView.boxes[c.box] = "";
    EXPECT_EQ(FView.Type(FForm, c.box, c.typed), c.shown);
  }
  // Text rows have no typing rule.
  FView.boxes["CallLogResource"] = "";
  EXPECT_EQ(FView.Type(FForm, "CallLogResource", "0"), std::vector<std::string>{"0"});
}

// BoxLeft only records that a check is owed and returns true for Url and Method rows; the message
// waits for RunOwedChecks so it does not interrupt the focus change.
TEST_F(SettingsFormTest, LeavingABoxChecksItOnceTheFocusHasMoved) {
  for (const auto& c : cases::kLeavingCases) {
    SCOPED_TRACE(std::string(c.box) + " '" + c.text + "'");
    FView.messages.clear();
    FView.boxes[c.box] = c.text;
    // Focus is put on another box first, as after the user tabs away.
    FView.focused = "CallLogResource";
    const bool owed = FForm.BoxLeft(c.box);
    EXPECT_EQ(owed, sf::FindRow(c.box)->Check == sf::TCheck::Url ||
                        sf::FindRow(c.box)->Check == sf::TCheck::Method);
    EXPECT_TRUE(FView.messages.empty());  // not in the middle of the focus change
    FForm.RunOwedChecks();
    if (c.message == nullptr) {
      EXPECT_TRUE(FView.messages.empty());
      EXPECT_EQ(FView.focused, "CallLogResource");
    } else {
      EXPECT_EQ(FView.messages, std::vector<std::string>{c.message});
      EXPECT_EQ(FView.focused, c.box);
    }
    EXPECT_EQ(FView.boxes[c.box], c.text);  // never changed
  }
}

// With the box still focused the click itself must check it, and after BoxLeft the owed check must
// run first; either way a failure shows one message, keeps the form open and leaves the state and
// stored value alone.
TEST_F(SettingsFormTest, AClickThatLeavesABoxWaitsForItsCheck) {
  for (bool install : {true, false}) {
    for (bool focus_moved : {true, false}) {
      SCOPED_TRACE(std::string(install ? "Install" : "Back") +
                   (focus_moved ? " after the box was left" : " with the box focused"));
      Show();
      // Show and the state are reset each round because an earlier round closed the form and
      // changed the state.
      FFlow.SetupState = kStateSettingsForm;
      FView.messages.clear();
      FView.closed.clear();
      FView.boxes["StatusLoginMethod"] = "PUT";
      FView.focused = "StatusLoginMethod";
      if (focus_moved) {
        FForm.BoxLeft("StatusLoginMethod");
        FView.focused.reset();
      }
      const auto click = [&] { install ? FForm.Btn_SetupClick() : FForm.Btn_BackClick(); };
      click();
      EXPECT_EQ(FView.messages, std::vector<std::string>{kMethodRuleMessage});
      EXPECT_EQ(FView.focused, "StatusLoginMethod");
      EXPECT_EQ(FView.closed, "");
      EXPECT_EQ(FFlow.SetupState, kStateSettingsForm);
      EXPECT_EQ(Stored("StatusLoginMethod"), "POST");

      // After the fix the second click passes without a new message and closes; only Install
      // stores the new method.
      FView.boxes["StatusLoginMethod"] = "get";
      click();
      EXPECT_EQ(FView.messages.size(), 1u);
      EXPECT_EQ(FView.closed, install ? "OK" : "cancel");
      EXPECT_EQ(Stored("StatusLoginMethod"), install ? "get" : "POST");
    }
  }
}

TEST_F(SettingsFormTest, TestPortTellsWhetherThePortCanBeListenedOnAndRefocusesThePort) {
  net::io_context io;
  // Binding port 0 makes the system pick a free port, which this acceptor then holds, so Test Port
  // must find it taken.
  net::ip::tcp::acceptor taken(io, {net::ip::make_address("127.0.0.1"), 0});
  const std::string port = std::to_string(taken.local_endpoint().port());
  FView.boxes["Port"] = port;
  FView.focused = "CallLogResource";
  FForm.Btn_TestPortClick();
  ASSERT_EQ(FView.messages.size(), 1u);
  // The message must name the port and carry the form's wording for a port that cannot be used.
  EXPECT_NE(FView.messages[0].find(port), std::string::npos);
  EXPECT_NE(FView.messages[0].find("قابل استفاده نیست"), std::string::npos);
  // After the message the focus is moved to the Port box, although it was on another box before
  // the click.
  EXPECT_EQ(FView.focused, "Port");
}

TEST_F(SettingsFormTest, FilePickerSetsThePathOrNothing) {
  FView.boxes["CallHistoryFilePath"] = "old";
  // picked is still unset here, so the old path stays.
  FForm.Btn__CallHistoryFilePathClick();
  EXPECT_EQ(FView.boxes["CallHistoryFilePath"], "old");
  FView.picked = "C:\\data\\calls.json";
  FForm.Btn__CallHistoryFilePathClick();
  EXPECT_EQ(FView.boxes["CallHistoryFilePath"], "C:\\data\\calls.json");
}

TEST(SettingsFormLooks, RowsStackInTheScrollAreaWithTheirColoursAndPlaces) {
  // Each row's height follows its number of help paragraphs: one gives 70, two give 90, more give
  // 120; names and help labels must be unique.
  ASSERT_EQ(sf::kRows.size(), 20u);
  std::set<std::string> names, help_labels;
  int top = 0;
  for (size_t i = 0; i < sf::kRows.size(); ++i) {
    const sf::TSettingRow& row = sf::kRows[i];
    SCOPED_TRACE(row.ValueName);
    EXPECT_TRUE(names.insert(row.ValueName).second);
    EXPECT_TRUE(help_labels.insert(row.HelpLabel).second);
    const int height = sf::RowHeight(row);
    EXPECT_EQ(height, row.Help.size() == 1 ? 70 : row.Help.size() == 2 ? 90 : 120);
    // The help text stands below the box and inside the row.
    EXPECT_GE(sf::HelpRect(row).Top, sf::kEdit.Bottom());
    EXPECT_EQ(sf::HelpRect(row).Bottom(), height);
    EXPECT_LE(sf::HelpRect(row).Right(), sf::kRowWidth);
    EXPECT_EQ(sf::FindRow(row.ValueName), &row);
    top += height;
  }
  EXPECT_EQ(sf::kEdit.Left, 160);
  EXPECT_EQ(sf::kEdit.Width, 489);
  EXPECT_LE(sf::kEdit.Right(), sf::kRowWidth);
  EXPECT_EQ(sf::NameCaption(sf::kRows[0]), "Port:");
  EXPECT_EQ(sf::EditName(sf::kRows[0]), "Txt_Port");
  // FindRow ignores case and returns the row under its own spelling; a name with no row gives
  // nullptr.
  EXPECT_EQ(sf::FindRow("cAlLhIsToRyCoUnT")->ValueName, std::string("CallHistoryCount"));
  EXPECT_EQ(sf::FindRow("Extra"), nullptr);
  // Help paragraphs are joined by one blank line.
  EXPECT_EQ(sf::HelpText(sf::kRows[0]),
            std::string(texts::kHelpPort[0]) + "\n\n" + texts::kHelpPort[1]);

  // Seven colours from the first row; rows 7 and 14 and the spacer white.
  EXPECT_EQ(sf::RowColour(0), (TColour{0xDD, 0xEA, 0xF9}));
  // Indices are zero-based, so 6 and 13 are the seventh and fourteenth rows; index kRows.size() is
  // the spacer after the last row.
  EXPECT_EQ(sf::RowColour(5), (TColour{0xFF, 0xFA, 0xF4}));
  EXPECT_EQ(sf::RowColour(6), kWhite);
  EXPECT_EQ(sf::RowColour(13), kWhite);
  EXPECT_EQ(sf::RowColour(7), sf::RowColour(0));
  EXPECT_EQ(sf::RowColour(sf::kRows.size()), kWhite);

  // Warning, scroll area and footer share the client area without overlap.
  EXPECT_EQ(sf::ScrollBox1.Rect.Top, sf::Lab_Warning.Rect.Bottom());
  EXPECT_EQ(sf::Pnl_Footer.Rect.Top, sf::ScrollBox1.Rect.Bottom());
  EXPECT_EQ(sf::Pnl_Footer.Rect.Bottom(), kSetupClientSize.Height);
  EXPECT_EQ(sf::Pnl_Footer.Rect.Height, 57);
  // Both footer buttons share size and font, fit inside the footer, and Back stands left of
  // Install.
  for (const TControlLook* button : {&sf::Btn_Setup, &sf::Btn_Back}) {
    EXPECT_EQ(button->Rect.Width, 97);
    EXPECT_EQ(button->Rect.Height, 33);
    EXPECT_LE(button->Rect.Bottom(), sf::Pnl_Footer.Rect.Height);
    EXPECT_EQ(button->Font.Pixels, 12);
  }
  EXPECT_LE(sf::Btn_Back.Rect.Right(), sf::Btn_Setup.Rect.Left);
  // The box buttons sit at the right end of their boxes.
  for (const sf::TBoxButton* button : {&sf::Btn_TestPort, &sf::Btn__CallHistoryFilePath}) {
    // A box button ends one pixel inside its box's right edge; a TextMargin at least as wide as
    // the button keeps the box's text from running under it.
    EXPECT_EQ(button->Rect.Right(), sf::kEdit.Right() - 1);
    EXPECT_GE(button->TextMargin, button->Rect.Width);
    EXPECT_NE(sf::FindRow(button->Row), nullptr);
  }
  EXPECT_EQ(sf::Btn_TestPort.Rect.Width, 22);
  EXPECT_EQ(sf::Btn__CallHistoryFilePath.Rect.Width, 25);
}

// 23 entries are the 20 row boxes, the file button right after its own box at 15 and 16, then
// Install and Back.
TEST(SettingsFormLooks, TabOrderIsTheRowsThenTheFileButtonAfterItsBoxThenInstallAndBack) {
  const std::vector<std::string> order = sf::TabOrder();
  ASSERT_EQ(order.size(), 23u);
  EXPECT_EQ(order.front(), "Txt_Port");
  EXPECT_EQ(order[15], "Txt_CallHistoryFilePath");
  EXPECT_EQ(order[16], "Btn__CallHistoryFilePath");
  EXPECT_EQ(order[17], "Txt_CallHistoryLoginBaseURL");
  EXPECT_EQ(order[21], "Btn_Setup");
  EXPECT_EQ(order[22], "Btn_Back");
}

}  // namespace
}  // namespace zarvo::setup::forms
