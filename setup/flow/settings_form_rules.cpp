// settings_form_rules.cpp - the URL, method, positive and port rules of the settings form.
#include "setup/flow/settings_form_rules.h"

#include "common/text/text.h"
#include "setup/regfile/number_text.h"

namespace zarvo::setup {
namespace {

constexpr char kHttp[] = "HTTP://";
constexpr char kHttps[] = "HTTPS://";
constexpr char kGet[] = "GET";
constexpr char kPost[] = "POST";
constexpr char kPositiveReplacement[] = "1";
constexpr char kDefaultPort[] = "13647";
constexpr int kLowestPort = 1;
constexpr int kHighestPort = 65535;

}  // namespace

bool BaseUrlRulePasses(std::string_view text) {
  if (text::TrimControl(text).empty()) return true;
  const std::string upper = text::UpperCase(text);
  return upper.starts_with(kHttp) || upper.starts_with(kHttps);
}

bool LoginMethodRulePasses(std::string_view text) {
  const std::string trimmed = text::TrimControl(text);
  if (trimmed.empty()) return true;
  // For example, "post " trims to "post" and passes as "POST".
  const std::string upper = text::UpperCase(trimmed);
  return upper == kGet || upper == kPost;
}

std::optional<std::string> PositiveRule(std::string_view text) {
  const std::string trimmed = text::TrimControl(text);
  if (trimmed.empty()) return std::nullopt;
  const auto number = TryStrToInt(trimmed);
  // For example, "abc", "0" and "-3" each give "1", while "5" stays.
  if (!number || *number <= 0) return kPositiveReplacement;
  return std::nullopt;
}

std::optional<std::string> PortRule(std::string_view text) {
  // The text is not trimmed here, so anything `TryStrToInt` cannot parse stays unchanged. For
  // example, "0" and "70000" give "13647", while "65535" stays.
  const auto number = TryStrToInt(text);
  if (number && (*number < kLowestPort || *number > kHighestPort)) return kDefaultPort;
  return std::nullopt;
}

}  // namespace zarvo::setup
