// charset_posix.cpp - the process locale's character set through iconv.
#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <string>

#include "common/text/utf.h"
#include "platform/charset.h"

namespace zarvo::platform {
namespace {

std::string LocaleCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  // Falls back to "ANSI_X3.4-1968", the standard name of ASCII, when the locale reports no
  // codeset.
  return codeset != nullptr && *codeset != '\0' ? codeset : "ANSI_X3.4-1968";
}

bool IsUtf8(const std::string& codeset) {
  // These three spellings skip iconv; any other name for UTF-8 goes through iconv like any other
  // set.
  return codeset == "UTF-8" || codeset == "utf8" || codeset == "UTF8";
}

// Converts one code point; empty when the target set lacks it.
std::string ConvertOne(iconv_t cd, char32_t cp) {
  std::string utf8;
  text::AppendUtf8(utf8, cp);
  char out[16];
  char* in_ptr = utf8.data();
  size_t in_left = utf8.size();
  char* out_ptr = out;
  size_t out_left = sizeof out;
  // Resets the converter's shift state, so a stateful target set starts each code point fresh.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1)) return {};
  return std::string(out, static_cast<size_t>(out_ptr - out));
}

}  // namespace

std::string Utf8ToSystemCodePage(std::string_view utf8) {
  const std::string codeset = LocaleCodeset();
  if (IsUtf8(codeset)) return text::Utf32ToUtf8(text::Utf8ToUtf32(utf8));  // repairs bad bytes
  iconv_t cd = iconv_open(codeset.c_str(), "UTF-8");
  std::string out;
  for (char32_t cp : text::Utf8ToUtf32(utf8)) {
    // ASCII is copied as it is without iconv, so it survives even when iconv_open fails.
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    // When the converter could not be opened, every code point outside ASCII becomes '?'.
    std::string converted =
        cd == reinterpret_cast<iconv_t>(-1) ? std::string() : ConvertOne(cd, cp);
    out += converted.empty() ? std::string("?") : converted;
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return out;
}

std::string SystemCodePageToUtf8(std::string_view bytes) {
  const std::string codeset = LocaleCodeset();
  if (IsUtf8(codeset)) return text::Utf32ToUtf8(text::Utf8ToUtf32(bytes));
  iconv_t cd = iconv_open("UTF-8", codeset.c_str());
  std::string out;
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // Without a converter, bytes at 0x80 and above become '?' and ASCII passes through.
    for (unsigned char c : bytes) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
  }
  std::string input(bytes);
  char* in_ptr = input.data();
  size_t in_left = input.size();
  while (in_left > 0) {
    char buf[256];
    char* out_ptr = buf;
    size_t out_left = sizeof buf;
    const size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    out.append(buf, static_cast<size_t>(out_ptr - buf));
    if (r == static_cast<size_t>(-1)) {
      // E2BIG only means the 256-byte buffer filled; what it held is already appended, so the loop
      // runs again with the rest of the input.
      if (errno == E2BIG) continue;
      // A byte the set does not define: replace it and go on.
      text::AppendUtf8(out, 0xFFFD);
      // Any other error (a byte the set lacks, or an incomplete sequence at the end) skips exactly
      // one input byte after writing U+FFFD, then resets the converter's state.
      ++in_ptr;
      --in_left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace zarvo::platform
