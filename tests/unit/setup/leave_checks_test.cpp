// leave_checks_test.cpp - the settings form's leave checks and the Install and Back clicks that
// must wait for them.
#include "setup/flow/leave_checks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "setup/flow/settings_form_rules.h"

namespace zarvo::setup {
namespace {

using TBox = TLeaveChecks::TCheckedBox;

// Boxes with texts; records what the user is shown and where the focus is
// put. While a message shows, the focus moves as a toolkit moves it, which
// must not count as leaving a box.
class RecordingView : public TLeaveCheckView {
 public:
  std::string BoxText(const std::string& box) override { return texts[box]; }
  void ShowRuleMessage(const std::string& message) override {
    messages.push_back(message);
    if (checks != nullptr) checks->BoxLeft({"CallLogBaseURL", TLeaveRule::Url});
  }
  void FocusBox(const std::string& box) override { focused.push_back(box); }

  std::map<std::string, std::string> texts;
  std::vector<std::string> messages;
  std::vector<std::string> focused;
  TLeaveChecks* checks = nullptr;
};

// Each checked box, left by a click on Install or Back with a failing and
// a passing text: a failing check shows its message, puts the focus back
// and keeps the click from acting; a passing one lets it act.
TEST(LeaveChecksTest, ClickThatLeavesABoxWaitsForItsCheck) {
  const struct {
    TBox box;
    const char* failing;
    const char* passing;
    const char* message;
  } boxes[] = {
      {{"CallLogBaseURL", TLeaveRule::Url}, "ftp://x", "http://127.0.0.1", kUrlRuleMessage},
      {{"StatusBaseURL", TLeaveRule::Url}, " http://x", "", kUrlRuleMessage},
      {{"StatusLoginBaseURL", TLeaveRule::Url}, "www.x", "HTTPS://x", kUrlRuleMessage},
      {{"CallHistoryBaseURL", TLeaveRule::Url}, "http:/x", "   ", kUrlRuleMessage},
      {{"CallHistoryLoginBaseURL", TLeaveRule::Url}, "x", "https://x", kUrlRuleMessage},
      {{"StatusLoginMethod", TLeaveRule::Method}, "PUT", "get", kMethodRuleMessage},
      {{"CallHistoryLoginMethod", TLeaveRule::Method}, "gett", " POST ", kMethodRuleMessage},
  };
  for (const auto& b : boxes) {
    for (const bool click_takes_focus : {true, false}) {
      SCOPED_TRACE(b.box.box + (click_takes_focus ? " left by the click" : " still focused"));
      RecordingView view;
      TLeaveChecks checks(view);
      view.texts[b.box.box] = b.failing;
      // A click by mouse takes the focus (the box is left, its check owed);
      // one from the keyboard or the program leaves it in the box.
      if (click_takes_focus) checks.BoxLeft(b.box);
      const auto focused = click_takes_focus ? std::nullopt : std::optional<TBox>(b.box);
      EXPECT_FALSE(checks.ClickMayAct(focused));
      EXPECT_EQ(view.messages, std::vector<std::string>{b.message});
      EXPECT_EQ(view.focused, std::vector<std::string>{b.box.box});
      // The check has run: the queued leave check that follows shows
      // nothing more.
      EXPECT_TRUE(checks.RunOwedChecks());
      EXPECT_EQ(view.messages.size(), 1u);

      // The user mends the text and clicks again.
      view.texts[b.box.box] = b.passing;
      if (click_takes_focus) checks.BoxLeft(b.box);
      EXPECT_TRUE(checks.ClickMayAct(focused));
      EXPECT_EQ(view.messages.size(), 1u);
    }
  }
}

TEST(LeaveChecksTest, OwedChecksRunOnceWhicheverComesFirst) {
  RecordingView view;
  TLeaveChecks checks(view);
  view.texts["StatusLoginMethod"] = "PUT";
  view.texts["CallLogBaseURL"] = "http://127.0.0.1";

  // Left by Tab: the queued check runs, the click that follows it finds
  // nothing owed and no checked box with the focus.
  checks.BoxLeft({"StatusLoginMethod", TLeaveRule::Method});
  EXPECT_FALSE(checks.RunOwedChecks());
  EXPECT_TRUE(checks.ClickMayAct(std::nullopt));
  EXPECT_EQ(view.messages.size(), 1u);

  // The focus went on before the first check had run: both are owed, and
  // a passing box left last does not excuse the failing one.
  checks.BoxLeft({"StatusLoginMethod", TLeaveRule::Method});
  checks.BoxLeft({"CallLogBaseURL", TLeaveRule::Url});
  EXPECT_FALSE(checks.ClickMayAct(std::nullopt));
  EXPECT_EQ(view.messages.size(), 2u);
  EXPECT_TRUE(checks.RunOwedChecks());

  // The focus moves that the message itself causes owe nothing.
  view.checks = &checks;
  checks.BoxLeft({"StatusLoginMethod", TLeaveRule::Method});
  EXPECT_FALSE(checks.ClickMayAct(std::nullopt));
  EXPECT_EQ(view.messages.size(), 3u);
  EXPECT_TRUE(checks.RunOwedChecks());
  EXPECT_EQ(view.messages.size(), 3u);
  EXPECT_EQ(view.focused, (std::vector<std::string>{"StatusLoginMethod", "StatusLoginMethod",
                                                    "StatusLoginMethod"}));
}

}  // namespace
}  // namespace zarvo::setup
