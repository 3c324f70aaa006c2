// system_win_test.cpp - libraries, system strings, GUIDs, folders and adapters.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <oleauto.h>
// clang-format on

#include <regex>
#include <set>

#include "platform/dynamic_library.h"
#include "platform/network_adapters.h"
#include "platform/paths.h"
#include "platform/program_location.h"
#include "platform/system_string.h"
#include "service/host/caller_id_service.h"

namespace zarvo::platform {
namespace {

// Load takes a bare file name and returns nullptr for a library that cannot be found. Resolve
// finds an export by its plain name and returns nullptr for an unknown one.
TEST(DynamicLibraryWin, LoadsByBareNameAndResolvesUndecoratedNames) {
  auto loader = SystemLibraryLoader();
  auto kernel = loader->Load("KERNEL32.dll");
  ASSERT_NE(kernel, nullptr);
  using TickFn = DWORD(WINAPI*)();
  // The raw address is cast to GetTickCount's own signature before the call.
  auto tick = reinterpret_cast<TickFn>(kernel->Resolve("GetTickCount"));
  ASSERT_NE(tick, nullptr);
  EXPECT_GT(tick(), 0u);
  EXPECT_EQ(kernel->Resolve("NoSuchEntryPoint"), nullptr);
  EXPECT_EQ(loader->Load("NoSuchLibraryZarvo.dll"), nullptr);
}

// AllocateSystemWideString returns a real BSTR, so SysStringLen reads its length prefix: 12 for
// "Firmware 2.1".
TEST(SystemStringWin, StringsAreBstrsOfTheSystemAllocator) {
  char16_t* s = AllocateSystemWideString(u"Firmware 2.1");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(::SysStringLen(reinterpret_cast<BSTR>(s)), 12u);
  EXPECT_EQ(std::u16string(s), u"Firmware 2.1");
  FreeSystemWideString(s);
  // Made by the system, released by us: the library side and ours agree.
  BSTR from_system = ::SysAllocString(L"x");
  // FreeSystemWideString accepts a string made by SysAllocString and also accepts a null pointer.
  FreeSystemWideString(reinterpret_cast<char16_t*>(from_system));
  FreeSystemWideString(nullptr);
}

// The Windows and system folders must equal what the API reports, with the wide text narrowed one
// character at a time.
TEST(PathsWin, FixedPlacesAreTheSystemsOwn) {
  EXPECT_EQ(DiagnosticLogFile(), "c:\\CallerIDLog.txt");
  wchar_t buffer[MAX_PATH];
  const UINT n = ::GetWindowsDirectoryW(buffer, MAX_PATH);
  EXPECT_EQ(WindowsFolder(), std::string(buffer, buffer + n));
  const UINT m = ::GetSystemDirectoryW(buffer, MAX_PATH);
  EXPECT_EQ(SystemFolder(), std::string(buffer, buffer + m));
  // JoinPath puts one backslash between the parts, and adds none when the first part already ends
  // with one.
  EXPECT_EQ(JoinPath(WindowsFolder(), ServiceProgramFileName()),
            WindowsFolder() + "\\ZarvoCallerIDService.exe");
  EXPECT_EQ(JoinPath("C:\\", "x"), "C:\\x");
  EXPECT_EQ(DeviceLibraryFileName(), "DllZarvoCaller.dll");
  EXPECT_FALSE(ProgramFolder().empty());
  // ProgramFolder uses backslashes only.
  EXPECT_EQ(ProgramFolder().find('/'), std::string::npos);
}

// Every adapter listed has a nonzero type and an IPv4 address that is either empty or four dotted
// numbers.
TEST(AdaptersWin, ListHasTypesAndDottedAddresses) {
  const auto adapters = SystemAdapterLister()->List();
  ASSERT_TRUE(adapters.has_value());
  const std::regex dotted(R"(\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3})");
  for (const auto& a : *adapters) {
    EXPECT_TRUE(a.first_ipv4.empty() || std::regex_match(a.first_ipv4, dotted)) << a.first_ipv4;
    EXPECT_NE(a.type, 0u) << a.name;
  }
  // The host's choice follows the same list.
  const std::string chosen = service::FindLocalIPAddressIn(*SystemAdapterLister());
  bool expected_found = chosen.empty();
  for (const auto& a : *adapters)
    if (a.type == kAdapterTypeEthernet && a.first_ipv4 == chosen) expected_found = true;
  EXPECT_TRUE(expected_found) << chosen;
}

}  // namespace
}  // namespace zarvo::platform
