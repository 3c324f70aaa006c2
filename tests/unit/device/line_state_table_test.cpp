// line_state_table_test.cpp - the line state machine as one table: for
// every entry code a line can be in and every event (the timers included),
// the new entry, the exact CallEvent texts and what the history holds.
#include <gtest/gtest.h>

#include "tests/unit/device/monitor_fixture.h"

namespace zarvo::fakes {
namespace {

// Where line 1 stands before the event.
enum class Start { Template, Inaccessible, HangUp, Disconnect, Idle, Dial, Ring, Answer };

// Used in test names and in the printed parameter of a failing case.
const char* StartName(Start s) {
  switch (s) {
    case Start::Template: return "Template";
    case Start::Inaccessible: return "Inaccessible";
    case Start::HangUp: return "HangUp";
    case Start::Disconnect: return "Disconnect";
    case Start::Idle: return "Idle";
    case Start::Dial: return "Dial";
    case Start::Ring: return "Ring";
    case Start::Answer: return "Answer";
  }
  return "?";
}

// A pseudo event code outside the real codes (1–10 and 20): the test does not push it, but
// advances the clock and runs an idle pass.
constexpr uint8_t kTimers = 0;
constexpr char kUnchanged[] = "=";

// One row of the table: every start in `starts` must react to `event` the same way. `events` lists
// the exact `CallEvent` texts in order, and `history` lists the pairs that are added or that
// replace a pair with the same ID.
struct Cell {
  std::vector<Start> starts;
  uint8_t event;
  std::string entry;  // kUnchanged: the entry stays as it was
  std::vector<std::string> events;
  std::vector<std::string> history;  // in addition to the preparation's
};

// Placeholders: {ID1} {ID2} call IDs, {NOW} the event's moment (two
// seconds after the preparation, {PREP}), {YDAY} yesterday, all as
// published (with "\/").
const std::string kRingNumbered =
    R"({"Code":6,"Status":"Ring","ID":"{ID2}","Number":"777","Date":"{NOW}","Sent":1})";
const std::string kRingBare =
    R"({"Code":6,"Status":"Ring","ID":"{ID2}","Number":"","Date":"{NOW}","Sent":0})";
const std::string kHangUp =
    R"({"Code":1,"Status":"Hang Up","ID":"0","Number":"","Date":"{YDAY}","Sent":1})";
const std::string kDialNew =
    R"({"Code":4,"Status":"Dial","ID":"{ID2}","Number":"45","Date":"{NOW}","Sent":0})";
const std::string kDisconnected =
    R"({"Code":2,"Status":"Disconnect","ID":"0","Number":"","Date":"{YDAY}","Sent":1})";
const std::string kRest =
    R"({"Code":3,"Status":"Idle","ID":"0","Number":"","Date":"{YDAY}","Sent":1})";
// Same values as `kRest`, but `Sent` comes before `Date`. Entries are compared as compact text, so
// member order is part of the expectation.
const std::string kLineUpEntry =
    R"({"Code":3,"Status":"Idle","ID":"0","Number":"","Sent":1,"Date":"{YDAY}"})";

// 10:30:02 is {NOW}: the preparation time 10:30:00 plus the 2 seconds the test advances.
const std::string kEventRing =
    R"({"ID" : "{ID2}", "Serial" : "SER-1", "Line" : "1", "Number" : "777", "StartDate" : "15/12/2026" , "StartTime" : "10:30:02", "EndDate" : "", "EndTime" : "", "Code" : "6", "Status" : "Ring", "Type" : "In"})";
const std::string kEventLineDown =
    R"({"ID" : "", "Serial" : "SER-1", "Line" : "1", "Number" : "", "StartDate" : "15/12/2026" , "StartTime" : "10:30:02", "EndDate" : "", "EndTime" : "", "Code" : "2", "Status" : "LineDisconnect", "Type" : ""})";
const std::string kEventLineUp =
    R"({"ID" : "", "Serial" : "SER-1", "Line" : "1", "Number" : "", "StartDate" : "15/12/2026" , "StartTime" : "10:30:02", "EndDate" : "", "EndTime" : "", "Code" : "15", "Status" : "LineConnect", "Type" : ""})";
const std::string kEventCallStartIn =
    R"({"ID" : "{ID1}", "Serial" : "SER-1", "Line" : "1", "Number" : "5551234", "StartDate" : "15/12/2026" , "StartTime" : "10:30:02", "EndDate" : "", "EndTime" : "", "Code" : "12", "Status" : "CallStart", "Type" : "In"})";

// These four starts share every row of the first block, so each of those rows becomes four cases.
const std::vector<Start> kAtRest = {Start::Template, Start::Inaccessible, Start::Disconnect,
                                    Start::Idle};

const std::vector<Cell>& Table() {
  // Built once and kept for the program's life, so `Case::cell` pointers stay valid. Example row,
  // Ring x CallerID: the ringing call ID1 is closed as Missed at 10:30:00-10:30:00, and the new
  // ring for "777" takes ID2. Ring x Digits adds that same Missed pair and then the open "Out"
  // pair ID2 for "45". Dial x Digits appends "45" to "123" under ID1, giving "12345".
  static const std::vector<Cell> table = {
      // -1, 0, 2, 3: a line at rest.
      {kAtRest, kAnswer, kUnchanged, {}, {}},
      {kAtRest, kCallerID, kRingNumbered, {kEventRing}, {}},
      {kAtRest, kHockOn, kUnchanged, {}, {}},
      {kAtRest, kHockOff, kHangUp, {}, {}},
      {kAtRest, kDigits, kDialNew, {}, {"ID2 L1 45 10:30:02- Out"}},
      {kAtRest, kRing, kRingBare, {}, {}},
      {kAtRest, kLineDown, kDisconnected, {kEventLineDown}, {}},
      {kAtRest, kMissed, kRest, {}, {}},
      {kAtRest, kLineUp, kLineUpEntry, {kEventLineUp}, {}},
      {kAtRest, kTimers, kUnchanged, {}, {}},

      // 1: Hang Up.
      {{Start::HangUp}, kAnswer, kUnchanged, {}, {}},
      {{Start::HangUp}, kCallerID, kRingNumbered, {kEventRing}, {}},
      {{Start::HangUp}, kHockOn, kRest, {}, {}},
      {{Start::HangUp}, kHockOff, kHangUp, {}, {}},
      {{Start::HangUp}, kDigits, kDialNew, {}, {"ID2 L1 45 10:30:02- Out"}},
      {{Start::HangUp}, kRing, kRingBare, {}, {}},
      {{Start::HangUp}, kLineDown, kDisconnected, {kEventLineDown}, {}},
      {{Start::HangUp}, kMissed, kRest, {}, {}},
      {{Start::HangUp}, kLineUp, kLineUpEntry, {kEventLineUp}, {}},
      {{Start::HangUp}, kTimers, kUnchanged, {}, {}},

      // 4: dialling "123" since {PREP}; its open "Out" entry is ID1.
      {{Start::Dial}, kAnswer, kUnchanged, {}, {}},
      {{Start::Dial}, kCallerID, kRingNumbered, {kEventRing}, {}},
      {{Start::Dial},
       kHockOn,
       kRest,
       {R"({"ID" : "{ID1}", "Serial" : "SER-1", "Line" : "1", "Number" : "123", "StartDate" : "15/12/2026" , "StartTime" : "10:30:00", "EndDate" : "15/12/2026", "EndTime" : "10:30:02", "Code" : "10", "Status" : "CallEnd", "Type" : "Out"})"},
       {"ID1 L1 123 10:30:00-10:30:02 Out"}},
      {{Start::Dial}, kHockOff, kHangUp, {}, {}},
      {{Start::Dial},
       kDigits,
       R"({"Code":4,"Status":"Dial","ID":"{ID1}","Number":"12345","Date":"{NOW}","Sent":0})",
       {},
       {}},
      {{Start::Dial}, kRing, kRingBare, {}, {}},
      {{Start::Dial}, kLineDown, kDisconnected, {kEventLineDown}, {}},
      {{Start::Dial}, kMissed, kRest, {}, {}},
      {{Start::Dial}, kLineUp, kLineUpEntry, {kEventLineUp}, {}},
      {{Start::Dial},
       kTimers,
       R"({"Code":4,"Status":"Dial","ID":"{ID1}","Number":"123","Date":"{PREP}","Sent":1})",
       {R"({"ID" : "{ID1}", "Serial" : "SER-1", "Line" : "1", "Number" : "123", "StartDate" : "15/12/2026" , "StartTime" : "10:30:00", "EndDate" : "", "EndTime" : "", "Code" : "12", "Status" : "CallStart", "Type" : "Out"})"},
       {}},

      // 6: ringing since {PREP} with caller 5551234 (ID1, in the record).
      {{Start::Ring},
       kAnswer,
       R"({"Code":8,"Status":"Answer","ID":"{ID1}","Number":"5551234","Date":"{NOW}","Sent":0})",
       {kEventCallStartIn},
       {"ID1 L1 5551234 10:30:02- In"}},
      {{Start::Ring},
       kCallerID,
       kRingNumbered,
       {kEventRing},
       {"ID1 L1 5551234 10:30:00-10:30:00 Missed"}},
      {{Start::Ring}, kHockOn, kUnchanged, {}, {}},
      {{Start::Ring},
       kHockOff,
       R"({"Code":8,"Status":"Answer","ID":"{ID1}","Number":"5551234","Date":"{NOW}","Sent":1})",
       {kEventCallStartIn},
       {"ID1 L1 5551234 10:30:02- In"}},
      {{Start::Ring},
       kDigits,
       kDialNew,
       {},
       {"ID1 L1 5551234 10:30:00-10:30:00 Missed", "ID2 L1 45 10:30:02- Out"}},
      {{Start::Ring}, kRing, kUnchanged, {}, {}},
      {{Start::Ring}, kLineDown, kDisconnected, {kEventLineDown}, {}},
      {{Start::Ring},
       kMissed,
       kRest,
       {R"({"ID" : "{ID1}", "Serial" : "SER-1", "Line" : "1", "Number" : "5551234", "StartDate" : "15/12/2026" , "StartTime" : "10:30:02", "EndDate" : "15/12/2026", "EndTime" : "10:30:02", "Code" : "9", "Status" : "Missed", "Type" : "In"})"},
       {"ID2 L1 5551234 10:30:02-10:30:02 Missed"}},
      {{Start::Ring}, kLineUp, kLineUpEntry, {kEventLineUp}, {}},
      {{Start::Ring},
       kTimers,
       kRest,
       {R"({"ID" : "{ID1}", "Serial" : "SER-1", "Line" : "1", "Number" : "5551234", "StartDate" : "15/12/2026" , "StartTime" : "10:30:00", "EndDate" : "15/12/2026", "EndTime" : "10:30:00", "Code" : "9", "Status" : "Missed", "Type" : "In"})"},
       {"ID1 L1 5551234 10:30:00-10:30:00 Missed"}},

      // 8: answered at {PREP}; its open "In" entry is ID1.
      {{Start::Answer}, kAnswer, kUnchanged, {}, {}},
      {{Start::Answer},
       kCallerID,
       kRingNumbered,
       {kEventRing},
       {"ID1 L1 5551234 10:30:00-10:30:00 Missed"}},
      {{Start::Answer},
       kHockOn,
       kRest,
       {R"({"ID" : "{ID1}", "Serial" : "SER-1", "Line" : "1", "Number" : "5551234", "StartDate" : "15/12/2026" , "StartTime" : "10:30:00", "EndDate" : "15/12/2026", "EndTime" : "10:30:02", "Code" : "10", "Status" : "CallEnd", "Type" : "In"})"},
       {"ID1 L1 5551234 10:30:00-10:30:02 In"}},
      {{Start::Answer}, kHockOff, kUnchanged, {}, {}},
      {{Start::Answer}, kDigits, kUnchanged, {}, {}},  // tones during the call
      {{Start::Answer}, kRing, kRingBare, {}, {"ID1 L1 5551234 10:30:00-10:30:00 Missed"}},
      {{Start::Answer}, kLineDown, kDisconnected, {kEventLineDown}, {}},
      {{Start::Answer}, kMissed, kRest, {}, {}},
      {{Start::Answer}, kLineUp, kLineUpEntry, {kEventLineUp}, {}},
      {{Start::Answer}, kTimers, kUnchanged, {}, {}},
  };
  return table;
}

// One test case: a start plus the row it comes from.
struct Case {
  Start start;
  const Cell* cell;
};

// Declared here because `PrintTo` uses it before its definition below.
std::string EventName(uint8_t code);

// Makes gtest print a case as, for example, "Dial x Digits".
void PrintTo(const Case& c, std::ostream* os) {
  *os << StartName(c.start) << " x " << EventName(c.cell->event);
}

// Expands each row into one case per start. With 10 rows at rest times 4 starts, plus 10 rows each
// for HangUp, Dial, Ring and Answer, this gives 80 cases.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Cell& cell : Table())
    for (Start s : cell.starts) cases.push_back({s, &cell});
  return cases;
}

std::string EventName(uint8_t code) {
  switch (code) {
    case kAnswer: return "Answer";
    case kCallerID: return "CallerID";
    case kHockOn: return "HockOn";
    case kHockOff: return "HockOff";
    case kDigits: return "Digits";
    case kRing: return "Ring";
    case kLineDown: return "LineDown";
    case kMissed: return "Missed";
    case kLineUp: return "LineUp";
    case kTimers: return "Timers";
  }
  // An unknown code prints as, for example, "Code9".
  return "Code" + std::to_string(code);
}

class LineStateTable : public MonitorTest, public ::testing::WithParamInterface<Case> {
 protected:
  // Brings line 1 of an eight-line device into `start` at {PREP}; the
  // preparation's own call (or a burnt ID) is ID1.
  void Prepare(Start start) {
    switch (start) {
      case Start::Template: StartConnected("33333333", "L00"); break;
      case Start::Inaccessible: StartConnected("03333333"); break;
      case Start::HangUp: StartConnected("13333333"); break;
      case Start::Disconnect: StartConnected("23333333"); break;
      default: StartConnected("33333333"); break;
    }
    // Dial opens ID1 with "123"; Ring and Answer give ID1 to caller "5551234". Every other start
    // spends one ID, so the call the event opens is ID2 in every case.
    switch (start) {
      case Start::Dial: Event(kDigits, 1, "123"); break;
      case Start::Ring:
      case Start::Answer:
        Event(kRing, 1);
        Event(kCallerID, 1, "5551234");
        if (start == Start::Answer) Event(kAnswer, 1);
        break;
      default: FGuids.NewGuidText(); break;
    }
    // Clears the preparation's `CallEvent`s, so only the event under test is compared.
    FUplink.events.clear();
  }

  // Fills in the placeholders. {NOW} and {PREP} carry the escaped "\/" slashes the published text
  // uses.
  std::string Expand(std::string text) {
    const std::pair<std::string, std::string> values[] = {
        {"{ID1}", ID(1)},
        {"{ID2}", ID(2)},
        {"{NOW}", "15\\/12\\/2026 10:30:02"},
        {"{PREP}", "15\\/12\\/2026 10:30:00"},
        {"{YDAY}", kYesterdayJson},
    };
    for (const auto& [from, to] : values)
      for (size_t at; (at = text.find(from)) != std::string::npos;)
        text.replace(at, from.size(), to);
    return text;
  }
};

TEST_P(LineStateTable, EventGivesEntryCallEventsAndHistory) {
  const Case& c = GetParam();
  Prepare(c.start);
  const std::string before = Line(1);
  const std::vector<std::string> history_before = History();
  ASSERT_FALSE(before.empty());

  // 43 seconds passes both the 8 s and the 40 s rule named below in a single idle pass.
  if (c.cell->event == kTimers) {
    Advance(43);  // past both the 8 s and the 40 s rule
    Idle();
    FMonitor->Publish();  // a completed dial is published by the next pass
  } else {
    // {NOW} becomes 10:30:02. Only CallerID and Digits carry text, "777" and "45", which are the
    // numbers the rows expect.
    Advance(2);
    Event(c.cell->event, 1,
          c.cell->event == kCallerID ? "777"
          : c.cell->event == kDigits ? "45"
                                     : "");
  }

  const std::string expected_entry = c.cell->entry == kUnchanged ? before : Expand(c.cell->entry);
  EXPECT_EQ(Line(1), expected_entry);
  std::vector<std::string> expected_events;
  for (const auto& e : c.cell->events) expected_events.push_back(Expand(e));
  EXPECT_EQ(FUplink.events, expected_events);
  std::vector<std::string> expected_history = history_before;
  // Example, Answer x HockOn: the open "ID1 ... 10:30:02- In" pair is removed, and "ID1 L1 5551234
  // 10:30:00-10:30:02 In" is appended at the end.
  for (const auto& h : c.cell->history) {
    // A listed pair with the ID of an existing one replaces it (the call
    // was completed or turned missed and moved to the end).
    const std::string id = h.substr(0, h.find(' '));
    std::erase_if(expected_history,
                  [&id](const std::string& old) { return old.substr(0, old.find(' ')) == id; });
    expected_history.push_back(h);
  }
  EXPECT_EQ(History(), expected_history);
  // The changed line is the last member of the published text.
  if (c.cell->entry != kUnchanged) {
    const std::string status = FState.CopyStatusText();
    // The last "\"Line1\":" and the last "\"Line" match only when no other LineN key follows Line1
    // in the status text.
    EXPECT_EQ(status.rfind("\"Line1\":"), status.rfind("\"Line"));
  }
}

INSTANTIATE_TEST_SUITE_P(AllStates, LineStateTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // Names each instance after its case, such as "Ring_Missed".
                           return std::string(StartName(info.param.start)) + "_" +
                                  EventName(info.param.cell->event);
                         });

}  // namespace
}  // namespace zarvo::fakes
