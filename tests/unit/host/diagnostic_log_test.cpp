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

class DiagnosticLogTest : public ::testing::Test {
 protected:
  fakes::TempRoot root_;
  std::shared_ptr<fakes::FakeClock> clock_ = std::make_shared<fakes::FakeClock>();
  DiagnosticLog log_{clock_};
  std::string path_ = root_.path() + "/CallerIDLog.txt";
};

TEST_F(DiagnosticLogTest, MissingFileMeansOffAndIsNeverCreated) {
  log_.OpenAtCreation(path_);
  EXPECT_FALSE(log_.IsOn());
  log_.WriteLine("Service Create : ");
  // Creating the file later changes nothing in this process.
  root_.WriteFile("CallerIDLog.txt", "");
  log_.WriteWithTime("Service Start : ");
  EXPECT_EQ(fakes::TempRoot::ReadFile(path_), "");
}

TEST_F(DiagnosticLogTest, AppendsLinesWithCrLfAndTheLongTime) {
  root_.WriteFile("CallerIDLog.txt", "earlier\r\n");
  log_.OpenAtCreation(path_);
  ASSERT_TRUE(log_.IsOn());
  log_.WriteWithTime("Service Create : ");
  clock_->Advance(std::chrono::hours(3) + std::chrono::seconds(7));
  log_.WriteLine("Service Dial Number : 123");
  log_.WriteWithTime("Service Start : ");
  EXPECT_EQ(fakes::TempRoot::ReadFile(path_),
            "earlier\r\nService Create : 10:30:00\r\nService Dial Number : 123\r\n"
            "Service Start : 13:30:07\r\n");
}

TEST_F(DiagnosticLogTest, AfterCloseLinesAreDroppedButTheLogStaysOn) {
  root_.WriteFile("CallerIDLog.txt", "");
  log_.OpenAtCreation(path_);
  log_.WriteWithTime("Service Stop : ");
  log_.Close();
  log_.WriteWithTime("Service Start : ");
  EXPECT_TRUE(log_.IsOn());
  EXPECT_EQ(fakes::TempRoot::ReadFile(path_), "Service Stop : 10:30:00\r\n");
}

TEST_F(DiagnosticLogTest, CharactersOutsideTheCharacterSetAreReplaced) {
  // The "C" locale's set is ASCII: everything beyond it becomes "?".
  root_.WriteFile("CallerIDLog.txt", "");
  log_.OpenAtCreation(path_);
  log_.WriteLine("Service CallHistoryFilePath = /tmp/تاریخچه.json: ");
  EXPECT_EQ(fakes::TempRoot::ReadFile(path_),
            "Service CallHistoryFilePath = /tmp/???????.json: \r\n");
}

TEST_F(DiagnosticLogTest, LinesFromManyThreadsStayWhole) {
  root_.WriteFile("CallerIDLog.txt", "");
  log_.OpenAtCreation(path_);
  const std::string line(200, 'x');
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) log_.WriteLine(line);
    });
  for (auto& w : writers) w.join();
  const std::string text = fakes::TempRoot::ReadFile(path_);
  std::string expected;
  for (int i = 0; i < 800; ++i) expected += line + "\r\n";
  EXPECT_EQ(text, expected);
}

TEST_F(DiagnosticLogTest, AFileThatRefusesEveryWriteOnlyMeansSilence) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no device that refuses writes";
  DiagnosticLog full(clock_);
  full.OpenAtCreation("/dev/full");
  ASSERT_TRUE(full.IsOn());
  EXPECT_NO_THROW(full.WriteWithTime("Service Create : "));
  EXPECT_NO_THROW(full.WriteLine(std::string(1 << 16, 'x')));
  EXPECT_NO_THROW(full.Close());
}

TEST_F(DiagnosticLogTest, AFileThatCannotBeOpenedOnlyMeansSilence) {
  namespace fs = std::filesystem;
  root_.WriteFile("CallerIDLog.txt", "earlier\r\n");
  fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const bool opens_anyway = std::ofstream(path_, std::ios::app).good();
  log_.OpenAtCreation(path_);
  EXPECT_TRUE(log_.IsOn());
  EXPECT_NO_THROW(log_.WriteWithTime("Service Create : "));
  log_.Close();
  fs::permissions(path_, fs::perms::owner_all);
  if (opens_anyway) GTEST_SKIP() << "this user may write read-only files (root)";
  EXPECT_EQ(fakes::TempRoot::ReadFile(path_), "earlier\r\n");
}

}  // namespace
}  // namespace zarvo::service
