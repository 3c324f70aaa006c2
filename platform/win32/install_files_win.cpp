// install_files_win.cpp - the service installer's file operations on Windows.
//
// "In use" means what it means to the installer: the file cannot be opened
// for reading and writing with no sharing at all (a running program, a
// loaded library, a file another program holds open, or access refused).
#include <windows.h>

#include "platform/install_files.h"
#include "platform/win32/file_io_win.h"
#include "platform/win32/win32_text.h"

namespace zarvo::platform {
namespace {

// Creates `folder` and its missing parents.
void MakeFolders(const std::wstring& folder) {
  if (folder.empty() || ::GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  const size_t slash = folder.find_last_of(L"\\/");
  if (slash != std::wstring::npos && slash > 0) MakeFolders(folder.substr(0, slash));
  ::CreateDirectoryW(folder.c_str(), nullptr);
}

}  // namespace

bool SetFileAttributesNormal(const std::string& path) {
  return ::SetFileAttributesW(win32::Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
}

bool DeleteFileAt(const std::string& path) {
  return ::DeleteFileW(win32::Wide(path).c_str()) != 0;
}

bool CanOpenExclusively(const std::string& path) {
  win32::UniqueHandle file(::CreateFileW(win32::Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return static_cast<bool>(file);
}

void WriteProgramFile(const std::string& path, std::span<const uint8_t> data) {
  const std::wstring wide = win32::Wide(path);
  const size_t slash = wide.find_last_of(L"\\/");
  if (slash != std::wstring::npos) MakeFolders(wide.substr(0, slash));
  win32::UniqueHandle file(::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw FileWriteError(win32::ErrorText(::GetLastError()));
  if (!win32::WriteAll(file.get(), data.data(), data.size()))
    throw FileWriteError(win32::ErrorText(::GetLastError()));
}

}  // namespace zarvo::platform
