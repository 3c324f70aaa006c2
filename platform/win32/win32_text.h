// win32_text.h - the text and error helpers every Windows implementation file uses.
//
// Our code keeps text as UTF-8; the system's wide ("W") functions take
// UTF-16 wchar_t strings. Error numbers become the system's own message.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "common/text/utf.h"

namespace zarvo::platform::win32 {

inline std::wstring Wide(std::string_view utf8) {
  const std::u16string units = text::Utf8ToUtf16(utf8);
  return std::wstring(units.begin(), units.end());
}

inline std::string Utf8(std::wstring_view wide) {
  return text::Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

// The system's message for `code`, without the trailing line break.
inline std::string ErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message = n != 0 && buffer != nullptr ? std::wstring(buffer, n) : std::wstring();
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  if (message.empty()) return "error " + std::to_string(code);
  return Utf8(message);
}

// Closes a kernel handle when it goes.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : FH(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : FH(other.FH) { other.FH = nullptr; }
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      FH = other.FH;
      other.FH = nullptr;
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE get() const { return FH; }
  explicit operator bool() const { return FH != nullptr; }
  void Reset() {
    if (FH != nullptr) ::CloseHandle(FH);
    FH = nullptr;
  }

 private:
  HANDLE FH = nullptr;
};

}  // namespace zarvo::platform::win32
