// url_text.cpp - percent-encoding what a URL cannot carry.
#include "common/text/url_text.h"

namespace zarvo::text {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Unreserved characters and the delimiters a URL may hold anywhere; "%",
// "#", "[" and "]" depend on where they stand and are decided by the caller.
bool IsPlainURLChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case ':':
    case '/':
    case '?':
    case '@':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=': return true;
    default: return false;
  }
}

void AppendEscape(std::string& out, char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// Where the host part of `url` ends: after "scheme://", up to the first
// "/", "?" or "#". Zero when the text names no host that way.
size_t HostEnd(std::string_view url) {
  const size_t marker = url.find("://");
  if (marker == std::string_view::npos) return 0;
  const size_t host = marker + 3;
  const size_t end = url.find_first_of("/?#", host);
  return end == std::string_view::npos ? url.size() : end;
}

}  // namespace

std::string EncodeURL(std::string_view url) {
  const size_t host_end = HostEnd(url);
  std::string out;
  out.reserve(url.size());
  bool in_fragment = false;
  for (size_t i = 0; i < url.size(); ++i) {
    const char c = url[i];
    bool keep = IsPlainURLChar(c);
    if (c == '%') {
      keep = i + 2 < url.size() && IsHexDigit(url[i + 1]) && IsHexDigit(url[i + 2]);
    } else if (c == '#') {
      keep = !in_fragment;
      in_fragment = true;
    } else if (c == '[' || c == ']') {
      keep = i < host_end;  // an IPv6 address in brackets
    }
    if (keep)
      out += c;
    else
      AppendEscape(out, c);
  }
  return out;
}

std::string RequestTarget(std::string_view url) {
  url = url.substr(0, url.find('#'));
  const std::string_view rest = url.substr(HostEnd(url));
  std::string target = rest.starts_with('/') ? "" : "/";
  target.append(rest);
  return target;
}

}  // namespace zarvo::text
