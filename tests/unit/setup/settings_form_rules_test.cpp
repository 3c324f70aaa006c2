// settings_form_rules_test.cpp - the URL, method, positive and port rules of the settings form.
#include "setup/flow/settings_form_rules.h"

#include <gtest/gtest.h>

namespace zarvo::setup {
namespace {

TEST(SettingsFormRulesTest, BaseUrl) {
  const struct {
    const char* text;
    bool passes;
  } cases[] = {
      {"", true},
      {"   ", true},  // blank counts as empty
      {"http://127.0.0.1:4800", true},
      {"https://www.example.com/Orvelle/Tamsk/CallLog", true},
      {"Https://host", true},  // case does not matter
      {"HTTP://HOST", true},
      {"  http://127.0.0.1", false},  // leading blanks are not forgiven
      {"ftp://host", false},
      {"www.example.com", false},
      {"http:/host", false},
      {"https:", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BaseUrlRulePasses(c.text), c.passes) << '"' << c.text << '"';
}

// Surrounding blanks are ignored and GET or POST in any case passes; blank passes, anything else
// fails.
TEST(SettingsFormRulesTest, LoginMethod) {
  const struct {
    const char* text;
    bool passes;
  } cases[] = {
      {"", true},     {"  ", true},   {"GET", true},   {"get", true},   {" post ", true},
      {"Post", true}, {"PUT", false}, {"gett", false}, {"g et", false}, {"POST/", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LoginMethodRulePasses(c.text), c.passes) << '"' << c.text << '"';
}

// nullopt keeps the text; anything that is not a 32-bit integer above zero is replaced by "1", so
// 2147483647 is the largest kept.
TEST(SettingsFormRulesTest, PositiveNumber) {
  const struct {
    const char* text;
    std::optional<std::string> replacement;
  } cases[] = {
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"5", std::nullopt},
      {"60", std::nullopt},
      {"2147483647", std::nullopt},
      {"0", "1"},
      {"000", "1"},
      {"-3", "1"},
      {"abc", "1"},
      {"2147483648", "1"},  // no 32-bit integer
      {"99999999999", "1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PositiveRule(c.text), c.replacement) << '"' << c.text << '"';
}

// 1 to 65535 is kept, a number outside it becomes "13647", and text that is not a number or has
// too many digits stays as typed.
TEST(SettingsFormRulesTest, Port) {
  const struct {
    const char* text;
    std::optional<std::string> replacement;
  } cases[] = {
      {"", std::nullopt},
      {"1", std::nullopt},
      {"7000", std::nullopt},
      {"65535", std::nullopt},
      {"0", "13647"},
      {"65536", "13647"},
      {"70000", "13647"},
      {"-1", "13647"},
      {"99999999999", std::nullopt},  // too many digits: left for the user
      {"abc", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(PortRule(c.text), c.replacement) << '"' << c.text << '"';
}

}  // namespace
}  // namespace zarvo::setup
