// call_history_test.cpp - CallHistoryModel's operations and the history
// file: reading it at the monitor's start, replacing it after changes, and
// leaving a file alone that is not a history.
#include "service/device/call_history.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/unit/device/monitor_fixture.h"

namespace zarvo::fakes {
namespace {

namespace fs = std::filesystem;
using service::CallHistoryModel;
using service::HistoryLookup;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Two fixed times ten minutes apart on the same day; tests open calls at the first and complete
// them at the second, so completed entries show StartTime 10:00:00 and EndTime 10:10:00.
const time::LocalDateTime kTen{2026, 12, 15, 10, 0, 0, 0};
const time::LocalDateTime kTenPastTen{2026, 12, 15, 10, 10, 0, 0};

// Parses the model's published text and returns its member names in document order. New entries
// are appended at the end, so the oldest comes first. rapidjson keeps repeated names as separate
// members, so a duplicated call ID appears twice.
std::vector<std::string> Names(const CallHistoryModel& model) {
  rapidjson::Document doc;
  doc.Parse(model.Text().c_str());
  std::vector<std::string> names;
  for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it)
    names.push_back(it->name.GetString());
  return names;
}

// The cap is 200 entries. The 201st add, made here through AddMissedReport rather than AddOpen,
// removes the front entry C1. The names then run from C2 to C201 and Count stays at 200.
TEST(CallHistoryModelTest, AddingTo200DropsTheOldest) {
  CallHistoryModel model;
  for (int i = 1; i <= 200; ++i) model.AddOpen("C" + std::to_string(i), 1, "", kTen, "In");
  EXPECT_EQ(model.Count(), 200u);
  model.AddMissedReport("C201", 1, "5", kTen);
  EXPECT_EQ(model.Count(), 200u);
  const auto names = Names(model);
  EXPECT_EQ(names.front(), "C2");
  EXPECT_EQ(names.back(), "C201");
}

TEST(CallHistoryModelTest, DuplicateCallIDsAreKeptAndTheFirstIsFound) {
  CallHistoryModel model;
  model.AddOpen("X", 1, "111", kTen, "In");
  model.AddOpen("Y", 2, "222", kTen, "Out");
  model.AddOpen("X", 3, "333", kTen, "In");
  model.Complete("X", 1, kTenPastTen, "In");
  EXPECT_EQ(
      model.Text(),
      R"({"Y":{"Line":2,"Number":"222","StartDate":"15\/12\/2026","StartTime":"10:00:00","EndDate":"","EndTime":"","Type":"Out"},)"
      R"("X":{"Line":3,"Number":"333","StartDate":"15\/12\/2026","StartTime":"10:00:00","EndDate":"","EndTime":"","Type":"In"},)"
      R"("X":{"Line":1,"Number":"111","StartDate":"15\/12\/2026","StartTime":"10:00:00","EndDate":"15\/12\/2026","EndTime":"10:10:00","Type":"In"}})");
  // The open pair is the first "X" now.
  EXPECT_EQ(model.Lookup("X"), HistoryLookup::kOpenIn);
}

// Complete throws CallHistoryError for an absent ID. Assign replaces the whole document.
// Completing E, an empty object, changes nothing: the text stays byte for byte as assigned and
// Lookup classifies E as kEmpty. F has only some of its members.
TEST(CallHistoryModelTest, CompletingAnUnknownCallFailsAndAnEmptyEntryStays) {
  CallHistoryModel model;
  EXPECT_THROW(model.Complete("nope", 1, kTen, "In"), service::CallHistoryError);
  rapidjson::Document doc;
  doc.Parse(R"({"E":{},"F":{"Line":1}})");
  model.Assign(std::move(doc));
  model.Complete("E", 1, kTen, "In");
  EXPECT_EQ(model.Text(), R"({"E":{},"F":{"Line":1}})");
  EXPECT_EQ(model.Lookup("E"), HistoryLookup::kEmpty);
  // An entry without its members cannot be completed.
  EXPECT_THROW(model.Complete("F", 1, kTen, "In"), service::CallHistoryError);
}

// OLD is the oldest of 200 entries, so completing it cannot drop the front entry before moving it.
// Count stays 200 and OLD ends up last instead of being lost.
TEST(CallHistoryModelTest, CompletingTheOldestCallAtCapacityKeepsIt) {
  CallHistoryModel model;
  model.AddOpen("OLD", 4, "444", kTen, "In");
  for (int i = 2; i <= 200; ++i) model.AddMissedReport("C" + std::to_string(i), 1, "", kTen);
  model.Complete("OLD", 4, kTenPastTen, "In");
  EXPECT_EQ(model.Count(), 200u);
  EXPECT_EQ(Names(model).back(), "OLD");
}

// The record carries kTen while A was opened at kTenPastTen. The expected text shows A's start and
// end both taken from the record's time (10:00:00), Type set to Missed, and A moved behind B.
TEST(CallHistoryModelTest, OpenIncomingCallTurnsMissedWithTheRecordsTime) {
  CallHistoryModel model;
  model.AddOpen("A", 2, "111", kTenPastTen, "In");
  model.AddOpen("B", 3, "222", kTen, "Out");
  service::TCallHistory record{2, "A", "111", kTen};
  model.TurnOpenInIntoMissed(record);
  EXPECT_THAT(Names(model), ElementsAre("B", "A"));
  EXPECT_NE(
      model.Text().find(
          R"("A":{"Line":2,"Number":"111","StartDate":"15\/12\/2026","StartTime":"10:00:00","EndDate":"15\/12\/2026","EndTime":"10:00:00","Type":"Missed"})"),
      std::string::npos);
  // Outgoing or complete calls are left alone.
  record.ID = "B";
  // B is an Out entry, so this call leaves the order as it was.
  model.TurnOpenInIntoMissed(record);
  EXPECT_THAT(Names(model), ElementsAre("B", "A"));
}

// 20000 add-and-complete cycles run while the status model replaces its eight lines in rotation (1
// + i % 8 runs 1..8). Both allocator pools must stay under 1 MiB (1u << 20 bytes), which catches
// replaced values piling up in the pool.
TEST(CallHistoryModelTest, EditsDoNotGrowTheDocumentWithoutBound) {
  CallHistoryModel history;
  service::StatusModel status;
  status.Rebuild({}, {}, std::vector<service::LineEntry>(8, service::LineEntry::Empty()));
  service::LineEntry entry;
  entry.status = "Ring";
  entry.number = "09121234567";
  entry.date = "15/12/2026 10:00:00";
  for (int i = 0; i < 20000; ++i) {
    const std::string id = "CALL-" + std::to_string(i);
    history.AddOpen(id, 1, "09121234567", kTen, "In");
    history.Complete(id, 1, kTenPastTen, "In");
    entry.id = id;
    status.ReplaceLine(1 + i % 8, entry);
  }
  EXPECT_LT(history.PoolSizeForTesting(), 1u << 20);
  EXPECT_LT(status.PoolSizeForTesting(), 1u << 20);
  EXPECT_LE(history.Count(), 200u);
}

// A leading three-byte mark is dropped and the UTF-8 rest returned as it is. FF FE introduces
// two-byte little-endian units, re-encoded as UTF-8 (E9 becomes C3 A9). FE FF introduces
// big-endian units. Text without a mark passes through unchanged. The explicit lengths are needed
// because these inputs hold NUL bytes.
TEST(HistoryFileText, ByteOrderMarkSelectsTheEncoding) {
  EXPECT_EQ(service::DecodeHistoryFileText("\xEF\xBB\xBF{\"\xC3\xA9\":1}"), "{\"\xC3\xA9\":1}");
  EXPECT_EQ(service::DecodeHistoryFileText(std::string("\xFF\xFE{\0\xE9\0}\0", 8)), "{\xC3\xA9}");
  EXPECT_EQ(service::DecodeHistoryFileText(std::string("\xFE\xFF\0{\0}", 6)), "{}");
  EXPECT_EQ(service::DecodeHistoryFileText("{}"), "{}");
}

// The monitor with a history file.
class HistoryFile : public MonitorTest {
 protected:
  // The file lives under data/ in the fixture's temporary root; each test creates or removes that
  // folder itself to choose the case.
  std::string Path() { return FRoot.path() + "/data/history.json"; }
  std::string Write(const std::string& content) {
    return FRoot.WriteFile("data/history.json", content);
  }
  std::string FileText() { return TempRoot::ReadFile(Path()); }
  // A complete answered call: caller ID 111, answer, 60 seconds on the fake clock, hang-up. With
  // the fixture's start time this gives 10:30:00-10:31:00 in the history.
  void OneAnsweredCall(int line = 1) {
    Event(kCallerID, line, "111");
    Event(kAnswer, line);
    Advance(60);
    Event(kHockOn, line);
  }
  // Lists data/ so tests can check that replacing the file leaves nothing beside history.json.
  std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(FRoot.path() + "/data"))
      names.push_back(e.path().filename().string());
    return names;
  }
};

// An empty file is taken as an empty history. After one call the file holds exactly the model's
// text followed by CRLF, keyed by ID(1).
TEST_F(HistoryFile, OneAnsweredCallIsWrittenExactly) {
  Write("");
  StartConnected("33333333", "L08", Path());
  OneAnsweredCall();
  EXPECT_EQ(
      FileText(),
      "{\"" + ID(1) +
          R"(":{"Line":1,"Number":"111","StartDate":"15\/12\/2026","StartTime":"10:30:00","EndDate":"15\/12\/2026","EndTime":"10:31:00","Type":"In"}})"
          "\r\n");
  // File and published text must agree, so the write follows the model change.
  EXPECT_EQ(FileText(), FState.CopyCallHistoryText() + "\r\n");
  EXPECT_THAT(FolderEntries(), ElementsAre("history.json"));  // no temporary left behind
}

// With the folder present but no file, start creates a zero-byte file rather than writing "{}";
// the first call is then written into it.
TEST_F(HistoryFile, MissingFileIsCreatedAtStartAndKeepsTheFirstCall) {
  fs::create_directories(FRoot.path() + "/data");
  StartConnected("33333333", "L08", Path());
  ASSERT_TRUE(fs::exists(Path()));
  EXPECT_EQ(FileText(), "");
  OneAnsweredCall();
  EXPECT_NE(FileText().find("\"Type\":\"In\""), std::string::npos);
}

// HistoryFilePath is cleared when the file cannot be created. Later writes do not create the
// folder, yet the call is still recorded in memory.
TEST_F(HistoryFile, FileThatCannotBeCreatedLeavesTheHistoryInMemory) {
  StartConnected("33333333", "L08", Path());  // its folder does not exist
  EXPECT_EQ(FMonitor->HistoryFilePath(), "");
  OneAnsweredCall();
  EXPECT_FALSE(fs::exists(FRoot.path() + "/data"));
  EXPECT_THAT(History(), ElementsAre("ID1 L1 111 10:30:00-10:31:00 In"));
}

// Empty and whitespace-only content both start an empty model published as "{}"; each iteration
// restarts the monitor over a freshly written file.
TEST_F(HistoryFile, EmptyOrBlankFileStartsAnEmptyPersistentHistory) {
  for (const std::string content : {"", " \r\n\t "}) {
    Write(content);
    StartConnected("33333333", "L08", Path());
    EXPECT_EQ(FState.CopyCallHistoryText(), "{}");
    OneAnsweredCall();
    EXPECT_EQ(FileText(), FState.CopyCallHistoryText() + "\r\n");
  }
}

// Each content is something the reader rejects: an array, scalars, truncated or trailing text,
// undecodable bytes, or nesting far too deep. Start must drop the path, and the bytes must survive
// a later call unchanged.
TEST_F(HistoryFile, FileThatIsNotAnObjectIsNeverOverwritten) {
  // Nested far past any history: once a stack overflow at every start.
  const std::string too_deep =
      "{\"a\":" + std::string(300000, '[') + std::string(300000, ']') + "}";
  for (const std::string& content :
       {std::string("[1,2,3]"), std::string("not json"), std::string("42"), std::string("{\"a\":1"),
        std::string("{\"a\":1} trailing"), std::string("\"text\""), std::string("\xFF\xFF{}"),
        too_deep}) {
    // Only 20 characters go into the trace, so the 600000-bracket case does not flood the output.
    SCOPED_TRACE(content.substr(0, 20));
    Write(content);
    StartConnected("33333333", "L08", Path());
    EXPECT_EQ(FMonitor->HistoryFilePath(), "");
    OneAnsweredCall();
    EXPECT_EQ(FileText(), content);
    EXPECT_EQ(History().size(), 1u);  // kept in memory
  }
}

// The file starts with the three-byte mark and spaces and ends with CRLF. Escaped slashes such as
// 0\/1 read back as 0/1. The entry is visible after the first pass, before warm-up, and the new
// call is appended after it.
TEST_F(HistoryFile, ExistingHistoryIsReadAndContinued) {
  Write(
      "\xEF\xBB\xBF  {\"OLD\":{\"Line\":2,\"Number\":\"0\\/1\",\"StartDate\":\"01\\/12\\/2026\","
      "\"StartTime\":\"09:00:00\",\"EndDate\":\"01\\/12\\/2026\",\"EndTime\":\"09:01:00\","
      "\"Type\":\"Out\"}}\r\n");
  StartMonitor(Path());
  Event(15);
  EXPECT_THAT(History(), ElementsAre("OLD L2 0/1 09:00:00-09:01:00 Out"));
  WarmUp();
  Event(kConnect);
  OneAnsweredCall();
  EXPECT_THAT(History(),
              ElementsAre("OLD L2 0/1 09:00:00-09:01:00 Out", "ID1 L1 111 10:30:00-10:31:00 In"));
  // After the first write the mark and leading spaces are gone.
  EXPECT_EQ(FileText().substr(0, 2), "{\"");  // rewritten as plain ASCII
}

// Entries named 1 to 250 are written. Reading keeps the newest 200, so the first kept name is 51
// (250 - 200 + 1).
TEST_F(HistoryFile, HistoryOfMoreThan200IsCutToTheNewest200WhenRead) {
  std::string text = "{";
  for (int i = 1; i <= 250; ++i)
    text +=
        (i > 1 ? ",\"" : "\"") + std::to_string(i) +
        R"(":{"Line":1,"Number":"","StartDate":"","StartTime":"","EndDate":"","EndTime":"","Type":"In"})";
  Write(text + "}");
  StartMonitor(Path());
  Event(15);
  ASSERT_EQ(History().size(), 200u);
  EXPECT_EQ(History().front().substr(0, 3), "51 ");
}

// The monitor gets a symlink path. Replacing must write the target under data/, keep the link a
// link, keep the target's 0640 mode, and leave no temporary file in data/.
TEST_F(HistoryFile, LinkedFileIsReplacedBehindTheLink) {
  Write("");
  const std::string link = FRoot.path() + "/history-link.json";
  fs::create_symlink("data/history.json", link);
  ::chmod(Path().c_str(), 0640);
  StartConnected("33333333", "L08", link);
  OneAnsweredCall();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(FileText().find("\"Type\":\"In\""), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_THAT(FolderEntries(), ElementsAre("history.json"));
}

// Removing data/ between caller ID and answer makes the write at answer fail. The Answer handler
// logs its error, but the in-memory entry is already answered. Once data/ and the file exist
// again, the hang-up's write stores the whole history with end time 10:30:05.
TEST_F(HistoryFile, FailedWriteFailsTheHandlerAndIsCaughtUpLater) {
  Write("");
  StartConnected("33333333", "L08", Path());
  Event(kCallerID, 1, "111");
  fs::remove_all(FRoot.path() + "/data");
  Event(kAnswer, 1);
  EXPECT_TRUE(Logged("Service Answer Error Line 694 : 10:30:00"));
  EXPECT_THAT(History(), ElementsAre("ID1 L1 111 10:30:00- In"));
  EXPECT_EQ(FMonitor->LineCalls()[0].Date, FClock->Now());  // the step after it ran
  // Recreates the folder and file so the next write can succeed.
  Write("");
  Advance(5);
  Event(kHockOn, 1);
  EXPECT_EQ(FileText(), FState.CopyCallHistoryText() + "\r\n");
  EXPECT_THAT(History(), ElementsAre("ID1 L1 111 10:30:00-10:30:05 In"));
}

TEST_F(HistoryFile, FailedWriteAtRingTimeOutIsLoggedAndTheTimersGoOn) {
  Write("");
  StartConnected("33333333", "L08", Path());
  Event(kCallerID, 1, "111");
  Event(kCallerID, 2, "222");
  fs::remove_all(FRoot.path() + "/data");
  const int publications = FUplink.publications;
  Advance(41);
  Idle();
  EXPECT_TRUE(Logged("Service GetMissedCall Error Line 1537 : 10:30:41"));
  EXPECT_TRUE(Logged("Service MissCall Number : 222"));  // line 2 timed out too
  EXPECT_EQ(FUplink.publications, publications + 2);
  EXPECT_THAT(History(), ElementsAre("ID1 L1 111 10:30:00-10:30:00 Missed",
                                     "ID2 L2 222 10:30:00-10:30:00 Missed"));
  EXPECT_EQ(Line(1), Line(2));  // both at rest
}

}  // namespace
}  // namespace zarvo::fakes
