// settings_form_description.cpp - the settings form's rows, controls and ten handlers.
#include "setup/forms/settings_form_description.h"

#include <algorithm>
#include <memory>

#include "setup/flow/settings_form_rules.h"
#include "setup/forms/form_texts.h"
#include "setup/portprobe/tcp_utils.h"
#include "setup/regfile/reg_file.h"

namespace zarvo::setup::forms {
namespace settings_form {
namespace {

using enum TInput;
using enum TCheck;

// One entry per setting in display order: value name, kind of box, edit-time check, help label
// control and help paragraphs. Url and Method checks run when a box is left, Port and Positive run
// on each key release, and None rows are not checked.
const TSettingRow kRowTable[] = {
    {"Port", Number, Port, "Label1", texts::kHelpPort},
    {"CallLogBaseURL", Text, Url, "Label2", texts::kHelpCallLogBaseURL},
    {"CallLogResource", Text, None, "Label4", texts::kHelpCallLogResource},
    {"CallLogTimeout", Number, Positive, "Label8", texts::kHelpCallLogTimeout},
    {"StatusBaseURL", Text, Url, "Label10", texts::kHelpStatusBaseURL},
    {"StatusResource", Text, None, "Label12", texts::kHelpStatusResource},
    {"StatusInterval", Number, Positive, "Label15", texts::kHelpStatusInterval},
    {"StatusLoginBaseURL", Text, Url, "Label16", texts::kHelpStatusLoginBaseURL},
    {"StatusLoginResource", Text, None, "Label22", texts::kHelpStatusLoginResource},
    {"StatusLoginMethod", Text, Method, "Label18", texts::kHelpStatusLoginMethod},
    {"StatusLoginPassword", Masked, None, "Label20", texts::kHelpStatusLoginPassword},
    {"CallHistoryBaseURL", Text, Url, "Label24", texts::kHelpCallHistoryBaseURL},
    {"CallHistoryResource", Text, None, "Label26", texts::kHelpCallHistoryResource},
    {"CallHistoryInterval", Number, Positive, "Label29", texts::kHelpCallHistoryInterval},
    {"CallHistoryCount", Number, Positive, "Label30", texts::kHelpCallHistoryCount},
    {"CallHistoryFilePath", Text, None, "Label34", texts::kHelpCallHistoryFilePath},
    {"CallHistoryLoginBaseURL", Text, Url, "Label32", texts::kHelpCallHistoryLoginBaseURL},
    {"CallHistoryLoginResource", Text, None, "Label36", texts::kHelpCallHistoryLoginResource},
    {"CallHistoryLoginMethod", Text, Method, "Label38", texts::kHelpCallHistoryLoginMethod},
    {"CallHistoryPassword", Masked, None, "Label40", texts::kHelpCallHistoryPassword},
};

// The row backgrounds, cycling from the first row; the spacer continues
// the cycle.
constexpr TColour kRowColours[] = {{0xDD, 0xEA, 0xF9},
                                   {0xEE, 0xEE, 0xEE},
                                   {0xEA, 0xFF, 0xEA},
                                   {0xFF, 0xFE, 0xF4},
                                   {0xFF, 0xF2, 0xF2},
                                   {0xFF, 0xFA, 0xF4},
                                   kWhite};

// The warning strip takes the top 40 px and the footer the bottom 57 px. ScrollBox1 fills what
// lies between them.
constexpr int kWarningHeight = 40;
constexpr int kFooterHeight = 57;

// Compares byte by byte, folding only A–Z to lower case. Strings of different length never match,
// and non-ASCII bytes must be identical: "port" matches "Port", but "Port " does not.
bool SameAsciiText(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

// The twenty rows of the table above, top to bottom.
const std::span<const TSettingRow> kRows = kRowTable;

// Linear search returning the first row whose name matches without regard to case. It returns null
// for any name no row has, such as a file value the form does not show.
const TSettingRow* FindRow(std::string_view value_name) {
  for (const TSettingRow& row : kRows)
    if (SameAsciiText(row.ValueName, value_name)) return &row;
  return nullptr;
}

// For the Port row these give Txt_Port, Pnl_Port, Lab_Port and the caption "Port:".
std::string EditName(const TSettingRow& row) {
  return kEditPrefix + std::string(row.ValueName);
}
std::string PanelName(const TSettingRow& row) {
  return "Pnl_" + std::string(row.ValueName);
}
std::string NameLabelName(const TSettingRow& row) {
  return "Lab_" + std::string(row.ValueName);
}
std::string NameCaption(const TSettingRow& row) {
  return row.ValueName + std::string(":");
}

// Puts a blank line between paragraphs. A separator is added only once text exists, so an empty
// first paragraph adds none.
std::string HelpText(const TSettingRow& row) {
  std::string text;
  for (const char* paragraph : row.Help) {
    if (!text.empty()) text += "\n\n";
    text += paragraph;
  }
  return text;
}

// Height by paragraph count: 0 or 1 gives 70, 2 gives 90, and 3 or more gives 120.
int RowHeight(const TSettingRow& row) {
  const size_t paragraphs = row.Help.size();
  return paragraphs <= 1 ? 70 : paragraphs == 2 ? 90 : 120;
}

// Cycles the seven colours, so rows 0 and 7 share the first colour. The spacer at index 20 gets 20
// % 7 = 6, the white entry.
TColour RowColour(size_t index) {
  return kRowColours[index % std::size(kRowColours)];
}

// Starts at kHelpTop below the name label and box, with 8 px margins at each side, and fills the
// rest of the row.
TRect HelpRect(const TSettingRow& row) {
  return {8, kHelpTop, kRowWidth - 16, RowHeight(row) - kHelpTop};
}

const TControlLook Lab_Warning{"Lab_Warning",
                               {0, 0, kSetupClientSize.Width, kWarningHeight},
                               texts::kSettingsLabWarning,
                               {kTahoma, 13}};
// Client height minus the 40 px warning and the 57 px footer.
const TControlLook ScrollBox1{"ScrollBox1",
                              {0, kWarningHeight, kSetupClientSize.Width,
                               kSetupClientSize.Height - kWarningHeight - kFooterHeight}};
const TControlLook Pnl_Footer{
    "Pnl_Footer",
    {0, kSetupClientSize.Height - kFooterHeight, kSetupClientSize.Width, kFooterHeight}};
// Install and Back sit side by side in the footer. Back ends at 468 + 97 = 565, leaving 10 px
// before Install at 575. Install reuses the start form's install caption.
const TControlLook Btn_Setup{
    "Btn_Setup", {575, 12, 97, 33}, texts::kStartBtnInstall, {kTahoma, 12}};
const TControlLook Btn_Back{"Btn_Back", {468, 12, 97, 33}, texts::kSettingsBtnBack, {kTahoma, 12}};

// Yields 23 names: the 20 boxes, the file button right after Txt_CallHistoryFilePath, then Install
// and Back. The file-button row is matched with exact case.
std::vector<std::string> TabOrder() {
  std::vector<std::string> order;
  for (const TSettingRow& row : kRows) {
    order.push_back(EditName(row));
    if (row.ValueName == std::string_view(Btn__CallHistoryFilePath.Row))
      order.push_back(Btn__CallHistoryFilePath.Name);
  }
  order.push_back(Btn_Setup.Name);
  order.push_back(Btn_Back.Name);
  return order;
}

}  // namespace settings_form

using namespace settings_form;

// FLeaveChecks reports back through this form's TLeaveCheckView overrides. The view and flow are
// held by reference, so they must outlive the form.
TSettingsForm::TSettingsForm(TSettingsFormView& view, TSetupFlow& flow)
    : FView(view), FFlow(flow), FLeaveChecks(*this) {}

void TSettingsForm::FormShow() {
  // Takes the first settings file found in the setup folder, or an empty name when there is none.
  // Each showing replaces CustomSettings, so edits from an earlier visit are gone.
  const std::vector<std::string> files = FindRegFiles(FFlow.SetupFolder());
  FFlow.CustomSettings = std::make_unique<TRegKeyInfo>(files.empty() ? "" : files.front());
  TRegKeyInfo& settings = *FFlow.CustomSettings;
  // When the file cannot be loaded, the message is shown and no box is filled.
  if (!LoadRegFile(settings)) {
    FView.ShowMessage(kRegFileNotFound);
    return;
  }
  // Values without a row stay as loaded and are written back all the same.
  for (int i = 0; i < settings.Count(); ++i) {
    const std::string name = settings.GetKeyNameByIndex(i);
    // The box is named by the row's own spelling, so a file value written in another case still
    // fills its box.
    if (const TSettingRow* row = FindRow(name))
      FView.SetBoxText(row->ValueName, settings.GetValueByKey(name));
  }
}

void TSettingsForm::Btn_SetupClick() {
  // A leave check still owed for the focused URL or method box runs first. If that check fails,
  // the click does nothing.
  if (!FLeaveChecks.ClickMayAct(FocusedCheckedBox())) return;
  if (FFlow.CustomSettings) {
    TRegKeyInfo& settings = *FFlow.CustomSettings;
    // Only values the file has are updated; a number that is no number
    // leaves its value as loaded.
    for (const TSettingRow& row : kRows)
      if (settings.FindValueByName(row.ValueName) >= 0)
        settings.UpdateValueAuto(row.ValueName, FView.BoxText(row.ValueName));
  }
  // Set before closing because CloseAccepted leads to FormCloseQuery, which turns any other state
  // into quit.
  FFlow.SetupState = kStateCustomInstall;
  FView.CloseAccepted();
}

void TSettingsForm::Btn_BackClick() {
  if (!FLeaveChecks.ClickMayAct(FocusedCheckedBox())) return;
  // Set before CloseCancelled for the same reason: FormCloseQuery keeps only this state and the
  // install state.
  FFlow.SetupState = kStateStartForm;
  FView.CloseCancelled();
}

// Closing is never refused. Only the states set by Install and Back survive it, and any other way
// of closing leaves kStateQuit.
void TSettingsForm::FormCloseQuery(bool& CanClose) {
  if (FFlow.SetupState != kStateCustomInstall && FFlow.SetupState != kStateStartForm)
    FFlow.SetupState = kStateQuit;
  CanClose = true;
}

// Cancelling the dialog leaves the box unchanged.
void TSettingsForm::Btn__CallHistoryFilePathClick() {
  if (const auto chosen = FView.PickSaveFile())
    FView.SetBoxText(Btn__CallHistoryFilePath.Row, *chosen);
}

// Tests the Port box's current text, then returns the focus to that box after the message.
void TSettingsForm::Btn_TestPortClick() {
  FView.ShowMessage(TestPortMessage(FView.BoxText(Btn_TestPort.Row)));
  FView.FocusBox(Btn_TestPort.Row);
}

namespace {
// Only Url and Method rows have a leave rule. A null row and every other check give none.
std::optional<TLeaveRule> LeaveRuleOf(const TSettingRow* row) {
  if (row == nullptr) return std::nullopt;
  if (row->Check == TCheck::Url) return TLeaveRule::Url;
  if (row->Check == TCheck::Method) return TLeaveRule::Method;
  return std::nullopt;
}
}  // namespace

// Passes on the row's own spelling rather than the name the view gave, so later checks use the
// canonical box name. Returns false for names without a leave rule.
bool TSettingsForm::BoxLeft(const std::string& value_name) {
  const TSettingRow* row = FindRow(value_name);
  const auto rule = LeaveRuleOf(row);
  if (!rule) return false;
  FLeaveChecks.BoxLeft({row->ValueName, *rule});
  return true;
}

void TSettingsForm::RunOwedChecks() {
  FLeaveChecks.RunOwedChecks();
}

// A row carries at most one of Port and Positive. When the rule gives replacement text, that text
// overwrites the box.
void TSettingsForm::BoxKeyUp(const std::string& value_name) {
  const TSettingRow* row = FindRow(value_name);
  if (row == nullptr) return;
  std::optional<std::string> replacement;
  if (row->Check == TCheck::Port) replacement = PortRule(FView.BoxText(row->ValueName));
  if (row->Check == TCheck::Positive) replacement = PositiveRule(FView.BoxText(row->ValueName));
  if (replacement) FView.SetBoxText(row->ValueName, *replacement);
}

// Gives ClickMayAct the focused box only when it carries a leave rule, otherwise nullopt.
std::optional<TLeaveChecks::TCheckedBox> TSettingsForm::FocusedCheckedBox() const {
  const auto focused = FView.FocusedBox();
  if (!focused) return std::nullopt;
  const TSettingRow* row = FindRow(*focused);
  const auto rule = LeaveRuleOf(row);
  if (!rule) return std::nullopt;
  return TLeaveChecks::TCheckedBox{row->ValueName, *rule};
}

// TLeaveCheckView calls are forwarded to the view unchanged; box names are value names on both
// sides.
std::string TSettingsForm::BoxText(const std::string& box) {
  return FView.BoxText(box);
}

void TSettingsForm::ShowRuleMessage(const std::string& message) {
  FView.ShowMessage(message);
}

void TSettingsForm::FocusBox(const std::string& box) {
  FView.FocusBox(box);
}

}  // namespace zarvo::setup::forms
