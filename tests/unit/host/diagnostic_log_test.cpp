// diagnostic_log_test.cpp - the trace file's on/off rule, line form and
// close.
#include "service/host/diagnostic_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/fakes/fake_clock.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::service {
namespace {

// Fixture for the trace file tests. Member order matters: FClock is declared before FLog, which
// takes it, and FRoot before FPath, which is built from its path. The trace file is not created
// here, so each test decides whether the log is on.
class DiagnosticLogTest : public ::testing::Test {
 protected:
  fakes::TempRoot FRoot;
  std::shared_ptr<fakes::FakeClock> FClock = std::make_shared<fakes::FakeClock>();
  DiagnosticLog FLog{FClock};
  std::string FPath = FRoot.path() + "/CallerIDLog.txt";
};

// The on/off choice is made once, in OpenAtCreation, by whether the file exists at that moment.
// Writes while off are dropped, so a file created afterwards stays empty.
TEST_F(DiagnosticLogTest, MissingFileMeansOffAndIsNeverCreated) {
  FLog.OpenAtCreation(FPath);
  EXPECT_FALSE(FLog.IsOn());
  FLog.WriteLine("Service Create : ");
  // Creating the file later changes nothing in this process.
  FRoot.WriteFile("CallerIDLog.txt", "");
  FLog.WriteWithTime("Service Start : ");
  EXPECT_EQ(fakes::TempRoot::ReadFile(FPath), "");
}

// Lines are appended after the existing content. WriteLine adds only CRLF, while WriteWithTime
// adds the long time and then CRLF.
TEST_F(DiagnosticLogTest, AppendsLinesWithCrLfAndTheLongTime) {
  FRoot.WriteFile("CallerIDLog.txt", "earlier\r\n");
  FLog.OpenAtCreation(FPath);
  ASSERT_TRUE(FLog.IsOn());
  FLog.WriteWithTime("Service Create : ");
  // The expected text shows the fake clock reading 10:30:00 before this step; 3 h 7 s later it
  // reads 13:30:07.
  FClock->Advance(std::chrono::hours(3) + std::chrono::seconds(7));
  FLog.WriteLine("Service Dial Number : 123");
  FLog.WriteWithTime("Service Start : ");
  EXPECT_EQ(fakes::TempRoot::ReadFile(FPath),
            "earlier\r\nService Create : 10:30:00\r\nService Dial Number : 123\r\n"
            "Service Start : 13:30:07\r\n");
}

// Close stops all further writing, but IsOn keeps reporting the state decided at creation.
TEST_F(DiagnosticLogTest, AfterCloseLinesAreDroppedButTheLogStaysOn) {
  FRoot.WriteFile("CallerIDLog.txt", "");
  FLog.OpenAtCreation(FPath);
  FLog.WriteWithTime("Service Stop : ");
  FLog.Close();
  FLog.WriteWithTime("Service Start : ");
  EXPECT_TRUE(FLog.IsOn());
  EXPECT_EQ(fakes::TempRoot::ReadFile(FPath), "Service Stop : 10:30:00\r\n");
}

TEST_F(DiagnosticLogTest, CharactersOutsideTheCharacterSetAreReplaced) {
  // The "C" locale's set is ASCII: everything beyond it becomes "?".
  FRoot.WriteFile("CallerIDLog.txt", "");
  FLog.OpenAtCreation(FPath);
  // Each of the seven non-ASCII letters takes two bytes in UTF-8 yet becomes a single "?", so
  // replacement is per character, not per byte.
  FLog.WriteLine("Service CallHistoryFilePath = /tmp/تاریخچه.json: ");
  EXPECT_EQ(fakes::TempRoot::ReadFile(FPath),
            "Service CallHistoryFilePath = /tmp/???????.json: \r\n");
}

// 4 threads write 200 lines each, 800 in all. All lines are identical, so the order between
// threads does not matter; a plain equality check only passes if no line was split or interleaved.
TEST_F(DiagnosticLogTest, LinesFromManyThreadsStayWhole) {
  FRoot.WriteFile("CallerIDLog.txt", "");
  FLog.OpenAtCreation(FPath);
  const std::string line(200, 'x');
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) FLog.WriteLine(line);
    });
  for (auto& w : writers) w.join();
  const std::string text = fakes::TempRoot::ReadFile(FPath);
  std::string expected;
  for (int i = 0; i < 800; ++i) expected += line + "\r\n";
  EXPECT_EQ(text, expected);
}

// /dev/full can be opened but refuses every write. The log is on because the file exists, and
// every write failure, including a 64 KiB line, is swallowed.
TEST_F(DiagnosticLogTest, AFileThatRefusesEveryWriteOnlyMeansSilence) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no device that refuses writes";
  DiagnosticLog full(FClock);
  full.OpenAtCreation("/dev/full");
  ASSERT_TRUE(full.IsOn());
  EXPECT_NO_THROW(full.WriteWithTime("Service Create : "));
  EXPECT_NO_THROW(full.WriteLine(std::string(1 << 16, 'x')));
  EXPECT_NO_THROW(full.Close());
}

TEST_F(DiagnosticLogTest, AFileThatCannotBeOpenedOnlyMeansSilence) {
  namespace fs = std::filesystem;
  FRoot.WriteFile("CallerIDLog.txt", "earlier\r\n");
  fs::permissions(FPath, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Probed before the log opens: a user such as root can still append to a read-only file, and
  // then the content check below cannot hold.
  const bool opens_anyway = std::ofstream(FPath, std::ios::app).good();
  FLog.OpenAtCreation(FPath);
  // Still on, because the rule rests on the file existing, not on it opening.
  EXPECT_TRUE(FLog.IsOn());
  EXPECT_NO_THROW(FLog.WriteWithTime("Service Create : "));
  FLog.Close();
  // Write permission is restored before the possible skip, so it is put back either way.
  fs::permissions(FPath, fs::perms::owner_all);
  if (opens_anyway) GTEST_SKIP() << "this user may write read-only files (root)";
  EXPECT_EQ(fakes::TempRoot::ReadFile(FPath), "earlier\r\n");
}

}  // namespace
}  // namespace zarvo::service
