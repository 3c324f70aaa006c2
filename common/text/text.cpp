// text.cpp - trimming and case rules.
#include "common/text/text.h"

#include <cwctype>

#include "common/text/utf.h"

namespace zarvo::text {

std::string TrimControl(std::string_view s) {
  // Every character up to U+0020 is a single byte in UTF-8.
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && static_cast<unsigned char>(s[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(s[end - 1]) <= 0x20) --end;
  return std::string(s.substr(begin, end - begin));
}

std::string UpperCase(std::string_view utf8) {
  std::u32string wide = Utf8ToUtf32(utf8);
  for (char32_t& c : wide) {
    if constexpr (sizeof(wchar_t) >= 4) {
      c = static_cast<char32_t>(std::towupper(static_cast<wint_t>(c)));
    } else if (c < 0x10000) {
      c = static_cast<char32_t>(std::towupper(static_cast<wint_t>(c)));
    }
  }
  return Utf32ToUtf8(wide);
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  // Compared in place: header lookups on the web server's hot path call
  // this several times per request.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool StartsWithIgnoreAsciiCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsIgnoreAsciiCase(s.substr(0, prefix.size()), prefix);
}

}  // namespace zarvo::text
