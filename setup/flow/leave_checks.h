// leave_checks.h - the checks the settings form runs when a box is left, and the clicks that wait
// for them.
//
// A base-URL or login-method box is checked once the focus has left it. A
// click on Install or Back takes the focus too, and would close the form
// before that check had shown anything; so such a click first runs the
// check still owed, and does nothing when it fails (the user clicks again).
// The view names its boxes by their value names and does the showing; this
// class decides which check runs and when.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::setup {

// The rule a box is checked by when the focus leaves it.
enum class TLeaveRule { Url, Method };

// The message a box's text earns when the box is left; nullopt when the
// text passes.
std::optional<std::string> LeaveRuleMessage(TLeaveRule rule, std::string_view text);

// What the form does for its leave checks.
class TLeaveCheckView {
 public:
  virtual ~TLeaveCheckView() = default;
  virtual std::string BoxText(const std::string& box) = 0;
  // Shows a failed rule's message and returns once the user has answered.
  virtual void ShowRuleMessage(const std::string& message) = 0;
  virtual void FocusBox(const std::string& box) = 0;
};

// `TLeaveChecks` - the settings form's checks when focus leaves a box.
class TLeaveChecks {
 public:
  // A box that has a leave check.
  struct TCheckedBox {
    std::string box;
    TLeaveRule rule;
  };

  explicit TLeaveChecks(TLeaveCheckView& view) : FView(view) {}

  // The focus has left a checked box: its check is owed until it runs.
  // Focus moves that a check's own message and refocusing cause are not
  // leaving.
  void BoxLeft(TCheckedBox left);

  // Runs the owed checks, oldest first, if any. False when one failed: its
  // message has been shown and the focus put back into its box.
  bool RunOwedChecks();

  // Before a click on Install or Back acts. `focused` is the checked box
  // that still holds the focus, when the click did not take it (a button
  // pressed from the keyboard or by the program): closing the form leaves
  // that box as well. True when the click may act.
  bool ClickMayAct(std::optional<TCheckedBox> focused);

 private:
  bool Check(const TCheckedBox& box);

  TLeaveCheckView& FView;
  // Usually one; more when the focus went on before the first had run.
  std::vector<TCheckedBox> FOwed;
  bool FChecking = false;
};

}  // namespace zarvo::setup
