// leave_checks.cpp - leave checks that run before the click that left the box acts.
#include "setup/flow/leave_checks.h"

#include <utility>

#include "setup/flow/settings_form_rules.h"

namespace zarvo::setup {

std::optional<std::string> LeaveRuleMessage(TLeaveRule rule, std::string_view text) {
  switch (rule) {
    case TLeaveRule::Url:
      if (!BaseUrlRulePasses(text)) return kUrlRuleMessage;
      break;
    case TLeaveRule::Method:
      if (!LoginMethodRulePasses(text)) return kMethodRuleMessage;
      break;
  }
  return std::nullopt;
}

void TLeaveChecks::BoxLeft(TCheckedBox left) {
  if (FChecking) return;
  // The same box left twice in a row is owed once. If another box was left in between, it is owed
  // twice.
  if (!FOwed.empty() && FOwed.back().box == left.box) return;
  FOwed.push_back(std::move(left));
}

bool TLeaveChecks::RunOwedChecks() {
  if (FChecking) return true;
  std::vector<TCheckedBox> owed;
  // The owed list is swapped out first, so leaves during this run start a fresh list. `Check(box)
  // && passed` still runs every check after a failure.
  owed.swap(FOwed);
  bool passed = true;
  for (const TCheckedBox& box : owed) passed = Check(box) && passed;
  return passed;
}

bool TLeaveChecks::ClickMayAct(std::optional<TCheckedBox> focused) {
  // Owed checks take priority. The focused box is checked only when nothing is owed.
  if (!FOwed.empty()) return RunOwedChecks();
  if (focused && !FChecking) return Check(*focused);
  return true;
}

bool TLeaveChecks::Check(const TCheckedBox& box) {
  const auto message = LeaveRuleMessage(box.rule, FView.BoxText(box.box));
  if (!message) return true;
  // `FChecking` covers the message and the refocus, so the focus moves these cause are neither
  // owed nor checked again.
  FChecking = true;
  FView.ShowRuleMessage(*message);
  FView.FocusBox(box.box);
  FChecking = false;
  return false;
}

}  // namespace zarvo::setup
