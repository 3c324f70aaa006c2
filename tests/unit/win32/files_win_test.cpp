// files_win_test.cpp - the trace file's sharing rules and the installer's file operations.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/files.h"
#include "platform/install_files.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::platform {
namespace {

// Widens each char to one wchar_t, so the result is correct only for the ASCII paths these tests
// build.
std::wstring Wide(const std::string& s) {
  return std::wstring(s.begin(), s.end());  // the test paths are ASCII
}

// Opens an existing file with the given access and share mode; a refused open returns
// INVALID_HANDLE_VALUE, which lets the tests probe what OpenForAppend's handle allows others to
// do.
HANDLE Open(const std::string& path, DWORD access, DWORD share) {
  return ::CreateFileW(Wide(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

class FilesWin : public ::testing::Test {
 protected:
  fakes::TempRoot FRoot;
};

// OpenForAppend returns nullptr for a missing file and does not create it. On an existing file its
// writes follow the old content, and once Close has run, Write returns false and adds nothing.
TEST_F(FilesWin, AppendNeverCreatesAndAddsAtTheEnd) {
  const std::string path = FRoot.path() + "\\CallerIDLog.txt";
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(OpenForAppend(path), nullptr);
  EXPECT_FALSE(FileExists(path));
  EXPECT_FALSE(FileExists(FRoot.path()));  // a folder is no file

  FRoot.WriteFile("CallerIDLog.txt", "earlier\r\n");
  ASSERT_TRUE(FileExists(path));
  auto log = OpenForAppend(path);
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->Write("Service Create : 10:00:00\r\n"));
  EXPECT_TRUE(log->Write("Service Start : 10:00:01\r\n"));
  log->Close();
  EXPECT_FALSE(log->Write("lost\r\n"));
  EXPECT_EQ(fakes::TempRoot::ReadFile(path),
            "earlier\r\nService Create : 10:00:00\r\nService Start : 10:00:01\r\n");
}

TEST_F(FilesWin, WhileOpenOthersMayReadButNotWriteOrDelete) {
  const std::string path = FRoot.WriteFile("CallerIDLog.txt", "");
  auto log = OpenForAppend(path);
  ASSERT_NE(log, nullptr);

  // The probes offer both read and write sharing, so only the share mode of the trace's own handle
  // decides whether they get in.
  HANDLE reader = Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) ::CloseHandle(reader);
  HANDLE writer = Open(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) ::CloseHandle(writer);
  // The failed delete sets ERROR_SHARING_VIOLATION, so the trace handle does not share delete;
  // after Close the same delete succeeds.
  EXPECT_FALSE(::DeleteFileW(Wide(path).c_str()));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

  log->Close();
  EXPECT_TRUE(::DeleteFileW(Wide(path).c_str()));
}

// CanOpenExclusively is false while another handle holds the file and also false for a missing
// file. A read-only file cannot be deleted until SetFileAttributesNormal clears the flag, and both
// calls return false once the file is gone.
TEST_F(FilesWin, InstallerSeesHeldFilesAndClearsReadOnly) {
  const std::string path = FRoot.WriteFile("ZarvoCallerIDService.exe", "old");
  EXPECT_TRUE(CanOpenExclusively(path));
  HANDLE holder = Open(path, GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(CanOpenExclusively(path));
  ::CloseHandle(holder);
  EXPECT_FALSE(CanOpenExclusively(path + ".missing"));

  ASSERT_TRUE(::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(DeleteFileAt(path));
  EXPECT_TRUE(SetFileAttributesNormal(path));
  EXPECT_TRUE(DeleteFileAt(path));
  EXPECT_FALSE(DeleteFileAt(path));
  EXPECT_FALSE(SetFileAttributesNormal(path));
}

// WriteProgramFile creates the missing folders, and a second write replaces the content instead of
// appending to it.
TEST_F(FilesWin, ProgramFilesAreWrittenWholeIntoNewFolders) {
  const std::string path = FRoot.path() + "\\new\\folder\\DllZarvoCaller.dll";
  const std::vector<uint8_t> bytes = {'M', 'Z', 0, 1, 2, 0xFF};
  WriteProgramFile(path, bytes);
  EXPECT_EQ(fakes::TempRoot::ReadFile(path), std::string("MZ\0\1\2\xFF", 6));
  WriteProgramFile(path, std::vector<uint8_t>{'M', 'Z'});  // overwritten, not appended
  EXPECT_EQ(fakes::TempRoot::ReadFile(path), "MZ");

  HANDLE holder = Open(path, GENERIC_READ, FILE_SHARE_READ);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // The holder shares only reading, so the write cannot open the file and FileWriteError is
  // thrown.
  EXPECT_THROW(WriteProgramFile(path, bytes), FileWriteError);
  ::CloseHandle(holder);
}

}  // namespace
}  // namespace zarvo::platform
