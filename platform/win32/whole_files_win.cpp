// whole_files_win.cpp - reading, creating and atomically replacing small files.
//
// A replacement is written to a temporary file beside the target, flushed
// to disk, and then put in place: ReplaceFileW when the target exists (it
// keeps the target's attributes and security), MoveFileExW otherwise. A
// path that is a symbolic link is resolved first, so the link stays and its
// target receives the new content.
#include <windows.h>

#include <string>

#include "platform/whole_files.h"
#include "platform/win32/file_io_win.h"
#include "platform/win32/win32_text.h"

namespace zarvo::platform {
namespace {

using win32::UniqueHandle;
using win32::Wide;

// The final path of an existing file (links followed); the path itself when
// it cannot be opened.
std::wstring ResolveLinks(const std::wstring& path) {
  UniqueHandle file(::CreateFileW(path.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return path;
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD n = ::GetFinalPathNameByHandleW(file.get(), buffer.data(),
                                        static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = ::GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                    FILE_NAME_NORMALIZED);
  }
  if (n == 0 || n >= buffer.size()) return path;
  buffer.resize(n);
  // Back from the "\\?\" form to the ordinary one, which every call takes.
  if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + buffer.substr(7);
  if (buffer.rfind(L"\\\\?\\", 0) == 0) return buffer.substr(4);
  return buffer;
}

std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L".";
  return path.substr(0, slash);
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path) {
  UniqueHandle file(::CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  std::string content;
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) return std::nullopt;
    if (n == 0) break;
    content.append(buffer, n);
  }
  return content;
}

CreateOutcome CreateEmptyFileIfMissing(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES)
    return CreateOutcome::kAlreadyThere;
  UniqueHandle file(::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file) return CreateOutcome::kCreated;
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? CreateOutcome::kAlreadyThere
                                                                     : CreateOutcome::kFailed;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  const std::wstring target = ResolveLinks(Wide(path));
  const bool exists = ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
  wchar_t temp[MAX_PATH + 1];
  if (::GetTempFileNameW(FolderOf(target).c_str(), L"zrv", 0, temp) == 0) return false;
  bool ok = false;
  {
    UniqueHandle file(::CreateFileW(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    ok = file && win32::WriteAll(file.get(), bytes.data(), bytes.size()) &&
         ::FlushFileBuffers(file.get());
  }
  if (ok) {
    ok = exists ? ::ReplaceFileW(target.c_str(), temp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                 nullptr, nullptr) != 0
                : ::MoveFileExW(temp, target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }
  if (!ok) ::DeleteFileW(temp);
  return ok;
}

}  // namespace zarvo::platform
