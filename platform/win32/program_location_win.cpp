// program_location_win.cpp - the running executable's folder, from GetModuleFileNameW.
#include <windows.h>

#include <string>

#include "platform/program_location.h"
#include "platform/win32/win32_text.h"

namespace zarvo::platform {

std::string ProgramFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  // A return equal to the buffer size means the path was cut short, so the buffer doubles from 260
  // characters, with an empty result once it holds 32768 or more.
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
  // Drops the file name: C:\Tools\app.exe gives C:\Tools.
  const size_t slash = buffer.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  return win32::Utf8(buffer.substr(0, slash));
}

}  // namespace zarvo::platform
