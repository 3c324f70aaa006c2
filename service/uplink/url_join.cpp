// url_join.cpp - joining an upload's base URL and resource.
//
// The scheme test, the slash rules and the query and fragment exceptions
// that every upload's address goes through.
#include "service/uplink/url_join.h"

#include "common/text/text.h"

namespace zarvo::service {
namespace {

constexpr char kDefaultScheme[] = "http://";

bool IsSchemeChar(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// "scheme://..." - a letter, then letters, digits, "+", "-" or ".". A
// "host:port" has no "//" after its colon and so names no scheme.
bool NamesScheme(std::string_view url) {
  const size_t colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i)
    if (!IsSchemeChar(url[i], i == 0)) return false;
  return true;
}

}  // namespace

std::string JoinURL(std::string_view base_url, std::string_view resource) {
  std::string base = text::TrimControl(base_url);
  if (!NamesScheme(base)) base.insert(0, kDefaultScheme);
  // The slashes of a bare "scheme://" belong to the scheme, not to a path.
  if (!base.empty() && base.back() == '/' && !base.ends_with("://")) base.pop_back();

  while (!resource.empty() && resource.front() == '/') resource.remove_prefix(1);
  if (resource.empty()) return base;

  const bool needs_slash =
      !(base.back() == '/') && resource.front() != '?' && resource.front() != '#';
  if (needs_slash) base += '/';
  base += resource;
  return base;
}

}  // namespace zarvo::service
