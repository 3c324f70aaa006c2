// version_resource_test.cpp - what Explorer's Properties show of each built program.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
// clang-format on

#include <filesystem>
#include <string>
#include <vector>

#include "common/text/utf.h"
#include "platform/program_location.h"

namespace zarvo::platform {
namespace {

// One built program: its file name and the FileDescription it must carry.
struct Program {
  const wchar_t* file;
  const wchar_t* description;
};

// The programs lie in bin/, beside this test's tests/ folder.
std::filesystem::path BuiltProgram(const wchar_t* file) {
  return std::filesystem::path(text::Utf8ToUtf16(ProgramFolder())).parent_path() / L"bin" / file;
}

// Returns an empty string when the entry is missing or empty, so a missing entry fails the
// comparison rather than reading a null pointer.
std::wstring StringValue(const std::vector<char>& info, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
  if (!::VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) return L"";
  // The pointer points into info, and the characters are copied into the returned string.
  return static_cast<const wchar_t*>(value);
}

TEST(VersionResource, EveryProgramNamesProductMakerAndVersion) {
  const Program programs[] = {
      {L"ZarvoCallerIDService.exe", L"ZarvoCallerID service"},
      {L"ZarvoCallerIDSetup.exe", L"ZarvoCallerID setup"},
      {L"zarvo-reg.exe", L"ZarvoCallerID settings tool"},
      {L"DllZarvoCaller.dll", L"ZarvoCallerID simulated device library"},
  };
  for (const Program& program : programs) {
    SCOPED_TRACE(std::filesystem::path(program.file).string());
    const std::wstring path = BuiltProgram(program.file).wstring();
    DWORD ignored = 0;
    // A size of zero means the file has no version resource, or it could not be read.
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource, error " << ::GetLastError();
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The path "\\" asks for the fixed-size part of the resource.
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);

    EXPECT_EQ(StringValue(info, L"ProductName"), L"ZarvoCallerID");
    EXPECT_EQ(StringValue(info, L"CompanyName"), L"Orvelle Tamsk");
    EXPECT_EQ(StringValue(info, L"FileVersion"), L"1.0.0.0");
    EXPECT_EQ(StringValue(info, L"ProductVersion"), L"1.0.0.0");
    EXPECT_EQ(StringValue(info, L"FileDescription"), program.description);
    // OriginalFilename must equal the file's own name.
    EXPECT_EQ(StringValue(info, L"OriginalFilename"), program.file);
  }
}

}  // namespace
}  // namespace zarvo::platform
