// settings_form_rules.h - the checks the custom settings form runs while the user edits.
//
// Four rules, each on the text of one edit box: a base URL must begin with
// http:// or https:// (checked when the box is left), a login method must
// be GET or POST (when left), the interval and count boxes hold a positive
// number (after every key release) and the port box a port from 1 to 65535
// (after every key release). They only guide typing: nothing is checked
// again when the form installs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarvo::setup {

// Shown, in a right-to-left box, when a base URL breaks its rule.
inline constexpr char kUrlRuleMessage[] =
    "\u202B"
    "آدرس API باید با //:http و یا //:https شروع شود";
// Shown, in a right-to-left box, when a login method breaks its rule.
inline constexpr char kMethodRuleMessage[] =
    "\u202B"
    "متد لاگین فقط میتواند POST و یا GET باشد.";
// Shown when the settings file cannot be loaded into the form.
inline constexpr char kRegFileNotFound[] = "Reg File Can not be found";

// True when a base URL passes: empty after trimming, or beginning with
// "HTTP://" or "HTTPS://" in the locale's upper case. Leading blanks are not
// forgiven, since the service uses the text as stored.
bool BaseUrlRulePasses(std::string_view text);

// True when a login method passes: empty after trimming, or "GET" or "POST"
// in upper case after trimming. The text itself is kept as typed.
bool LoginMethodRulePasses(std::string_view text);

// The interval and count boxes: "1" when the trimmed text is not empty and
// is no 32-bit integer or is 0 or less; nullopt when the text stays.
std::optional<std::string> PositiveRule(std::string_view text);

// The port box: "13647" when the text is a 32-bit integer below 1 or above
// 65535; nullopt when it stays (also for an empty text, or more digits than
// a 32-bit integer holds).
std::optional<std::string> PortRule(std::string_view text);

}  // namespace zarvo::setup
