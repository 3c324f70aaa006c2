// paths_win.cpp - the machine's fixed places on Windows.
//
// The trace file is "c:\CallerIDLog.txt"; the Windows and system folders are
// the ones the system reports to this (32-bit) program, read into buffers of
// 255 characters as the setup has always read them. The settings store and
// the data-protection keys belong to the system here (registry, DPAPI), so
// they have no file of ours.
#include <windows.h>

#include "platform/paths.h"
#include "platform/win32/win32_text.h"

namespace zarvo::platform {
namespace {

std::string Folder(UINT(WINAPI* query)(LPWSTR, UINT)) {
  wchar_t buffer[255];
  const UINT n = query(buffer, 255);
  if (n == 0 || n >= 255) return {};
  return win32::Utf8(std::wstring_view(buffer, n));
}

}  // namespace

std::string ZarvoRoot() {
  // The drive that holds the Windows folder, e.g. "C:\".
  const std::string windows = WindowsFolder();
  return windows.size() >= 3 ? windows.substr(0, 3) : "c:\\";
}

std::string StateFolder() {
  return {};
}
std::string RegistryFile() {
  return {};
}
std::string MachineKeyFile() {
  return {};
}
std::string DiagnosticLogFile() {
  return "c:\\CallerIDLog.txt";
}
std::string WindowsFolder() {
  return Folder(::GetWindowsDirectoryW);
}
std::string SystemFolder() {
  return Folder(::GetSystemDirectoryW);
}
std::string ServiceProgramFileName() {
  return "ZarvoCallerIDService.exe";
}
std::string DeviceLibraryFileName() {
  return "DllZarvoCaller.dll";
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '\\' || folder.back() == '/') return folder + name;
  return folder + "\\" + name;
}

}  // namespace zarvo::platform
