// history_file_faults_test.cpp - the history file on a disk that fills up
// or turns read-only while the monitor runs: the history lives on in
// memory, the file on disk stays the last whole history, and it catches up
// with the next change once the disk takes writes again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <ostream>

#include "tests/unit/device/monitor_fixture.h"

namespace zarvo::fakes {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

struct DiskFault {
  const char* name;
  FailingDisk::Fault fault;
};
void PrintTo(const DiskFault& c, std::ostream* os) {
  *os << c.name;
}

class HistoryOnFailingDisk : public MonitorTest, public ::testing::WithParamInterface<DiskFault> {
 protected:
  std::string Path() { return FRoot.path() + "/data/history.json"; }
  std::string FileText() { return TempRoot::ReadFile(Path()); }
  std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(FRoot.path() + "/data"))
      names.push_back(e.path().filename().string());
    return names;
  }
  void AnsweredCall(int line, const std::string& number) {
    Event(kCallerID, line, number);
    Event(kAnswer, line);
    Advance(60);
    Event(kHockOn, line);
  }
  // The file is a history: one JSON object, then CR LF.
  static bool IsWholeHistory(const std::string& text) {
    if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n") return false;
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size() - 2);
    return !doc.HasParseError() && doc.IsObject();
  }
};

TEST_P(HistoryOnFailingDisk, KeepsTheOldFileWholeAndCatchesUpWhenWritesWork) {
  FRoot.WriteFile("data/history.json", "");
  StartConnected("33333333", "L08", Path());
  AnsweredCall(1, "111");
  const std::string before = FileText();
  ASSERT_TRUE(IsWholeHistory(before));

  FDisk.Set(GetParam().fault);
  ClearLog();
  AnsweredCall(2, "222");
  Event(kCallerID, 3, "333");  // rings on, unanswered
  // The first handler that changed the history failed on the write, and
  // every later one tries the write again and fails with it; the caller ID
  // before any change had nothing to write.
  EXPECT_FALSE(Logged("Service GetCallerID Error Line 827 :10:31:00"));
  EXPECT_TRUE(Logged("Service Answer Error Line 694 : 10:31:00"));
  EXPECT_TRUE(Logged("Service GetHockOn Error Line 729 :10:32:00"));
  EXPECT_TRUE(Logged("Service GetCallerID Error Line 827 :10:32:00"));
  EXPECT_EQ(FDisk.Failures(), 3);
  // ...the history in memory has both calls...
  EXPECT_THAT(History(),
              ElementsAre("ID1 L1 111 10:30:00-10:31:00 In", "ID2 L2 222 10:31:00-10:32:00 In"));
  // ...and the file on disk is still the last history written, alone.
  EXPECT_EQ(FileText(), before);
  EXPECT_THAT(FolderEntries(), ElementsAre("history.json"));

  // Writes work again: the next change brings the file up to date.
  FDisk.Set(FailingDisk::Fault::kNone);
  Event(kCallerID, 3, "334");  // settles the earlier ring as missed
  EXPECT_TRUE(IsWholeHistory(FileText()));
  EXPECT_EQ(FileText(), FState.CopyCallHistoryText() + "\r\n");
  EXPECT_THAT(History(),
              ElementsAre("ID1 L1 111 10:30:00-10:31:00 In", "ID2 L2 222 10:31:00-10:32:00 In",
                          "ID3 L3 333 10:32:00-10:32:00 Missed"));
}

TEST_P(HistoryOnFailingDisk, ThatFailsFromTheStartLeavesTheReadHistoryOnDisk) {
  const std::string old =
      R"({"OLD":{"Line":2,"Number":"1","StartDate":"01\/12\/2026","StartTime":"09:00:00",)"
      R"("EndDate":"01\/12\/2026","EndTime":"09:01:00","Type":"Out"}})"
      "\r\n";
  FRoot.WriteFile("data/history.json", old);
  FDisk.Set(GetParam().fault);
  StartConnected("33333333", "L08", Path());
  EXPECT_EQ(FMonitor->HistoryFilePath(), Path());  // still the history's file
  AnsweredCall(1, "111");
  EXPECT_EQ(FileText(), old);
  EXPECT_THAT(History(),
              ElementsAre("OLD L2 1 09:00:00-09:01:00 Out", "ID1 L1 111 10:30:00-10:31:00 In"));

  FDisk.Set(FailingDisk::Fault::kNone);
  Event(kCallerID, 2, "222");
  EXPECT_EQ(FileText(), FState.CopyCallHistoryText() + "\r\n");
  EXPECT_NE(FileText().find("\"OLD\""), std::string::npos);
  EXPECT_NE(FileText().find("\"111\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Faults, HistoryOnFailingDisk,
                         ::testing::Values(DiskFault{"Full", FailingDisk::Fault::kFull},
                                           DiskFault{"ReadOnly", FailingDisk::Fault::kReadOnly}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvo::fakes
