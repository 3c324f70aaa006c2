// charset_win.cpp - the system's ANSI code page.
//
// Text goes through UTF-16. Characters the code page lacks become its
// default character: best-fit mapping (which would turn "ā" into "a") is
// switched off, so what reaches the trace file is either exact or visibly
// replaced.
#include <windows.h>

#include "platform/charset.h"
#include "platform/win32/win32_text.h"

namespace zarvo::platform {

std::string Utf8ToSystemCodePage(std::string_view utf8) {
  const std::wstring wide = win32::Wide(utf8);
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0,
                                      nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data(), n, nullptr,
                        nullptr);
  return out;
}

std::string SystemCodePageToUtf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int n = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), n);
  return win32::Utf8(wide);
}

}  // namespace zarvo::platform
