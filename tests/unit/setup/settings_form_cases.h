// settings_form_cases.h - what the custom settings form does with typed and left texts, as tables
// every view's tests go through (the description's own test and the Win32 view's).
#pragma once

#include <string>
#include <vector>

#include "setup/flow/settings_form_rules.h"

namespace zarvo::setup::cases {

// Keys typed one by one into an empty box, and the box's text after each
// key's release.
struct TTypingCase {
  const char* box;
  const char* typed;
  std::vector<std::string> shown;
};

inline const std::vector<TTypingCase> kTypingCases = {
    {"Port", "70000", {"7", "70", "700", "7000", "13647"}},
    {"Port", "0", {"13647"}},
    {"Port", "65535", {"6", "65", "655", "6553", "65535"}},
    {"CallLogTimeout", "0", {"1"}},
    {"CallLogTimeout", "05", {"1", "15"}},
    {"StatusInterval", "30", {"3", "30"}},
    {"CallHistoryInterval", "0", {"1"}},
    {"CallHistoryCount", "200", {"2", "20", "200"}},
};

// A text in a checked box when the focus leaves it, and the message it
// earns (nullptr: it passes).
struct TLeavingCase {
  const char* box;
  const char* text;
  const char* message;
};

inline const std::vector<TLeavingCase> kLeavingCases = {
    {"CallLogBaseURL", "  http://127.0.0.1", kUrlRuleMessage},
    {"StatusBaseURL", "www.example.com", kUrlRuleMessage},
    {"CallHistoryBaseURL", "ftp://127.0.0.1", kUrlRuleMessage},
    {"StatusLoginBaseURL", "http://127.0.0.1:4800", nullptr},
    {"CallLogBaseURL", "Https://www.example.com", nullptr},
    {"CallHistoryLoginBaseURL", "   ", nullptr},
    {"CallHistoryLoginBaseURL", "", nullptr},
    {"StatusLoginMethod", "PUT", kMethodRuleMessage},
    {"CallHistoryLoginMethod", "gett", kMethodRuleMessage},
    {"StatusLoginMethod", " post ", nullptr},
    {"CallHistoryLoginMethod", "get", nullptr},
    // No check on leaving.
    {"CallLogResource", "ftp://127.0.0.1", nullptr},
};

}  // namespace zarvo::setup::cases
