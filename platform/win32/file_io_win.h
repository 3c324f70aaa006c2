// file_io_win.h - writing a whole buffer to a file handle, as several Windows
// implementations do.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>

namespace zarvo::platform::win32 {

// Writes all `size` bytes to `file`, in pieces a DWORD can count. False when
// a write fails or writes nothing; GetLastError then tells why (when the
// call set it).
inline bool WriteAll(HANDLE file, const void* data, size_t size) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
    if (!::WriteFile(file, next, chunk, &written, nullptr) || written == 0) return false;
    next += written;
    size -= written;
  }
  return true;
}

}  // namespace zarvo::platform::win32
