// settings_form_description.h - TForm1, the custom settings form, described once for every toolkit.
//
// The twenty setting rows (value name, kind of box, check, help label and
// help text), their places and colours, the form's other controls, the tab
// order, and what the form does: when shown it loads the settings file
// beside the setup into the flow's CustomSettings and fills every box whose
// value the file has; Install writes the boxes back into the values that
// exist and leaves SetupState 4; Back leaves 1 and drops the edits; any
// other close leaves 5. While the user edits, the base-URL and login-method
// boxes are checked when left (a click on Install or Back first runs a
// check still owed, and does nothing when it fails), the number boxes after
// every key release. A view names its boxes by value name.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "setup/flow/leave_checks.h"
#include "setup/flow/setup_flow.h"
#include "setup/forms/form_looks.h"

namespace zarvo::setup::forms {

namespace settings_form {

inline constexpr char kFormName[] = "Form1";

// What a row's box accepts, and how it shows it.
enum class TInput { Text, Number, Masked };
// The check a row's box runs while the user edits it.
enum class TCheck { None, Port, Url, Positive, Method };

struct TSettingRow {
  const char* ValueName;
  TInput Input;
  TCheck Check;
  const char* HelpLabel;
  std::span<const char* const> Help;
};

// Top to bottom; also the tab order.
extern const std::span<const TSettingRow> kRows;

// The row of a value name, compared without regard to ASCII case.
const TSettingRow* FindRow(std::string_view value_name);

// Control names of a row.
inline constexpr char kEditPrefix[] = "Txt_";
std::string EditName(const TSettingRow& row);
std::string PanelName(const TSettingRow& row);
std::string NameLabelName(const TSettingRow& row);
// The name label's caption: the value name and a colon.
std::string NameCaption(const TSettingRow& row);
// The help paragraphs with an empty line between two of them.
std::string HelpText(const TSettingRow& row);

// The row panels stack in the scroll area, each as high as its help text
// needs; inside a row the places are relative to the row panel.
inline constexpr int kRowWidth = 657;
int RowHeight(const TSettingRow& row);
TColour RowColour(size_t index);
inline constexpr TRect kNameLabel{8, 8, 150, 17};
inline constexpr TRect kEdit{160, 5, 489, 23};
inline constexpr int kHelpTop = 34;
TRect HelpRect(const TSettingRow& row);
// The spacer after the last row: white, the cycle's next colour.
inline constexpr int kSpacerHeight = 30;
inline constexpr char kSpacerName[] = "Pnl_Empty";
// The scroll area's step for one line of the mouse wheel or arrow.
inline constexpr int kScrollStep = 20;

// The buttons inside a row's box, at its right end; the box keeps its text
// clear of them by `TextMargin`.
struct TBoxButton {
  const char* Name;
  const char* Row;
  TRect Rect;
  int TextMargin;
};
inline constexpr TBoxButton Btn_TestPort{
    "Btn_TestPort", "Port", {kEdit.Right() - 23, kEdit.Top + 1, 22, 21}, 23};
inline constexpr TBoxButton Btn__CallHistoryFilePath{"Btn__CallHistoryFilePath",
                                                     "CallHistoryFilePath",
                                                     {kEdit.Right() - 26, kEdit.Top + 1, 25, 21},
                                                     26};
inline constexpr char kFileButtonCaption[] = "...";
inline constexpr char kPortTestPicture[] = "port_test.png";
inline constexpr int kImageListSize = 20;
// SaveDialog1's one filter entry.
inline constexpr char kFileFilterName[] = "All Files";
inline constexpr char kFileFilterPattern[] = "*.*";

// The rest of the form, in the form's client area.
extern const TControlLook Lab_Warning;
inline constexpr TColour kWarningColour = kRed;
extern const TControlLook ScrollBox1;
extern const TControlLook Pnl_Footer;
// In the footer.
extern const TControlLook Btn_Setup;
extern const TControlLook Btn_Back;

// The tab order by control name: the boxes top to bottom, the file button
// after its box, then Install and Back. Btn_TestPort takes no focus.
std::vector<std::string> TabOrder();

}  // namespace settings_form

// What the settings form's view does when the form reacts. Boxes are named
// by their rows' value names.
class TSettingsFormView {
 public:
  virtual ~TSettingsFormView() = default;
  virtual std::string BoxText(const std::string& value_name) const = 0;
  virtual void SetBoxText(const std::string& value_name, const std::string& text) = 0;
  // The value name of the box that holds the focus, if a box does.
  virtual std::optional<std::string> FocusedBox() const = 0;
  virtual void FocusBox(const std::string& value_name) = 0;
  // A simple modal message box with one OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // Opens SaveDialog1: the chosen full file name, or nullopt on cancel.
  virtual std::optional<std::string> PickSaveFile() = 0;
  // Close the form with the OK or the cancel result; the view then asks
  // FormCloseQuery.
  virtual void CloseAccepted() = 0;
  virtual void CloseCancelled() = 0;
};

// The settings form's ten handlers.
class TSettingsForm : private TLeaveCheckView {
 public:
  TSettingsForm(TSettingsFormView& view, TSetupFlow& flow);

  void FormShow();
  void FormCloseQuery(bool& CanClose);
  void Btn_SetupClick();
  void Btn_BackClick();
  void Btn__CallHistoryFilePathClick();
  void Btn_TestPortClick();
  // The focus has left a box. True when a leave check is owed: the view
  // runs RunOwedChecks once the focus change is complete (a message box
  // opened in the middle of it would leave a pressed button down).
  bool BoxLeft(const std::string& value_name);
  void RunOwedChecks();
  // A key was released in a box: the port and positive rules.
  void BoxKeyUp(const std::string& value_name);

 private:
  std::optional<TLeaveChecks::TCheckedBox> FocusedCheckedBox() const;
  // TLeaveCheckView
  std::string BoxText(const std::string& box) override;
  void ShowRuleMessage(const std::string& message) override;
  void FocusBox(const std::string& box) override;

  TSettingsFormView& FView;
  TSetupFlow& FFlow;
  TLeaveChecks FLeaveChecks;
};

}  // namespace zarvo::setup::forms
