// call_history_sequences_test.cpp - whole calls as the device reports them,
// and what the history holds afterwards: every call exactly once, with its
// number, whatever order the events come in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/unit/device/monitor_fixture.h"

namespace zarvo::fakes {
namespace {

using Sequences = MonitorTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(Sequences, RingCallerIDAnswerHangUpIsOneInCall) {
  StartConnected();
  Event(kRing, 2);
  Advance(1);
  Event(kCallerID, 2, "09121234567");
  Advance(2);
  Event(kAnswer, 2);
  Advance(30);
  Event(kHockOn, 2);
  // Each history line is ID, line, number, start-end and type; the start is the answer at
  // 10:30:03, not the ring at 10:30:00, and the end comes 30 s later.
  EXPECT_THAT(History(), ElementsAre("ID1 L2 9121234567 10:30:03-10:30:33 In"));
  EXPECT_EQ(FMonitor->LineCalls()[1].ID, "");  // recorded, so cleared
}

TEST_F(Sequences, RepeatedCallerIDKeepsTheCall) {
  StartConnected();
  Event(kCallerID, 1, "5551234");
  Event(kCallerID, 1, "5551234");
  Event(kAnswer, 1);
  Event(kHockOn, 1);
  EXPECT_THAT(History(), ElementsAre("ID1 L1 5551234 10:30:00-10:30:00 In"));
  ASSERT_EQ(FUplink.events.size(), 4u);  // Ring, Ring, CallStart, CallEnd
  // The repeated caller ID resends the same Ring text and takes no new GUID, so the call keeps
  // ID1.
  EXPECT_EQ(FUplink.events[0], FUplink.events[1]);
  EXPECT_EQ(FGuids.Count(), 1);
}

TEST_F(Sequences, DifferentCallerOnStillRingingLineIsANewCall) {
  StartConnected();
  Event(kCallerID, 1, "111");
  Advance(5);
  Event(kCallerID, 1, "222");
  Event(kAnswer, 1);
  Advance(10);
  Event(kHockOn, 1);
  // A different number on a still-ringing line closes the first call as Missed at its own start
  // and opens ID2 from 10:30:05.
  EXPECT_THAT(History(), ElementsAre("ID1 L1 111 10:30:00-10:30:00 Missed",
                                     "ID2 L1 222 10:30:05-10:30:15 In"));
}

TEST_F(Sequences, OnHookOnRingingLineKeepsTheCallToBeRecordedAsMissed) {
  StartConnected();
  Event(kRing, 1);
  Event(kCallerID, 1, "111");
  const std::string ringing = Line(1);
  Event(kHockOn, 1);
  // Hanging up a line that rang but was never answered leaves its state and call ID as they were;
  // the Missed record is written only when the next caller ID arrives.
  EXPECT_EQ(Line(1), ringing);
  EXPECT_EQ(FMonitor->LineCalls()[0].ID, ID(1));
  Advance(60);
  Event(kCallerID, 1, "222");
  EXPECT_THAT(History(), ElementsAre("ID1 L1 111 10:30:00-10:30:00 Missed"));
}

TEST_F(Sequences, TonesDuringAnAnsweredCallChangeNothing) {
  StartConnected();
  Event(kCallerID, 3, "777");
  Event(kAnswer, 3);
  const std::string answered = Line(3);
  Advance(20);
  // A digit during an answered call is a tone, not a new dialled number.
  Event(kDigits, 3, "1");
  EXPECT_EQ(Line(3), answered);
  Event(kHockOn, 3);
  EXPECT_THAT(History(), ElementsAre("ID1 L3 777 10:30:00-10:30:20 In"));
}

TEST_F(Sequences, DigitsAfterAnUnansweredRingRecordItAsMissed) {
  StartConnected();
  Event(kRing, 1);
  Event(kCallerID, 1, "111");
  Advance(10);
  Event(kDigits, 1, "0215");
  Advance(20);
  Event(kHockOn, 1);
  // The unanswered ring is closed as Missed and the digits open an Out call starting at 10:30:10.
  EXPECT_THAT(History(), ElementsAre("ID1 L1 111 10:30:00-10:30:00 Missed",
                                     "ID2 L1 0215 10:30:10-10:30:30 Out"));
  // Neither of these error log lines may be written for this sequence.
  EXPECT_FALSE(Logged("Service GetDialNumber2 Error Line 1280 : 10:30:10"));
  EXPECT_FALSE(Logged("Service GetHockOn Error Line 729 :10:30:30"));
}

TEST_F(Sequences, DigitsAfterACompletedCallStartAnOutCall) {
  StartConnected();
  Event(kCallerID, 1, "111");
  Event(kAnswer, 1);
  Advance(5);
  Event(kHockOn, 1);
  Advance(5);
  Event(kDigits, 1, "118");
  Advance(5);
  Event(kHockOn, 1);
  EXPECT_THAT(History(),
              ElementsAre("ID1 L1 111 10:30:00-10:30:05 In", "ID2 L1 118 10:30:10-10:30:15 Out"));
}

TEST_F(Sequences, DigitsWhileAnsweredCallIsOpenOnAnotherRecordTurnItMissed) {
  // The answered call's end never came (its line went down meanwhile).
  StartConnected();
  Event(kCallerID, 1, "111");
  Event(kAnswer, 1);
  Event(kLineDown, 1);
  Advance(5);
  Event(kDigits, 1, "118");
  Event(kHockOn, 1);
  // The answered call never got its end, so the digits close it as Missed rather than In.
  EXPECT_THAT(History(), ElementsAre("ID1 L1 111 10:30:00-10:30:00 Missed",
                                     "ID2 L1 118 10:30:05-10:30:05 Out"));
}

TEST_F(Sequences, ReportedMissedCallThenNextCallerID) {
  StartConnected();
  Event(kRing, 1);
  Event(kCallerID, 1, "111");
  Advance(4);
  // The missed call's start and end are taken at this report, 10:30:04, not at the ring.
  Event(kMissed, 1);
  Advance(10);
  Event(kCallerID, 1, "222");
  Event(kAnswer, 1);
  Event(kHockOn, 1);
  // The reported missed call is entered under a call ID of its own.
  EXPECT_THAT(History(), ElementsAre("ID2 L1 111 10:30:04-10:30:04 Missed",
                                     "ID3 L1 222 10:30:14-10:30:14 In"));
}

TEST_F(Sequences, NumberedRingTimesOutAndIsMissedOnce) {
  StartConnected();
  Event(kCallerID, 1, "111");
  Advance(40);
  Idle();
  EXPECT_THAT(History(), IsEmpty());  // 40 s are not more than 40
  Advance(1);
  Idle();
  EXPECT_THAT(History(), ElementsAre("ID1 L1 111 10:30:00-10:30:00 Missed"));
  EXPECT_TRUE(Logged("Service MissCall Number : 111"));
  // The log gives the elapsed 41 s that passed the limit.
  EXPECT_TRUE(Logged("Service Second Between : 41"));
  // Picked up and hung up afterwards: a line at rest, nothing recorded.
  Event(kHockOff, 1);
  Event(kHockOn, 1);
  Event(kCallerID, 1, "222");
  EXPECT_THAT(History(), ElementsAre("ID1 L1 111 10:30:00-10:30:00 Missed"));
  // The next caller ID takes a new ID, the second one handed out.
  EXPECT_EQ(FMonitor->LineCalls()[0].ID, ID(2));
}

TEST_F(Sequences, RingWithoutNumberNeverTimesOut) {
  StartConnected();
  Event(kRing, 1);
  const std::string ringing = Line(1);
  Advance(3600);
  Idle();
  EXPECT_EQ(Line(1), ringing);
  // Without a number a ring has nothing to record, so no timeout fires and no event is sent, even
  // after an hour.
  EXPECT_THAT(FUplink.events, IsEmpty());
}

TEST_F(Sequences, DialInSeveralBatchesKeepsTheWholeNumber) {
  StartConnected();
  Event(kDigits, 1, "0215");
  Advance(8);  // 8 s later still belongs to the number
  Event(kDigits, 1, "555");
  Advance(3);
  Event(kDigits, 1, "1234");
  Advance(9);  // 9 s later is a tone
  Event(kDigits, 1, "9");
  Idle();
  // Batches up to 8 s apart join into one number; the 9 s gap makes the "9" a tone, so it is not
  // appended.
  EXPECT_TRUE(Logged("Service Dial Number : 02155551234"));
  ASSERT_FALSE(FUplink.events.empty());
  // CallStart Out starts at the last digits.
  EXPECT_NE(
      FUplink.events.back().find(
          R"("Number" : "02155551234", "StartDate" : "15/12/2026" , "StartTime" : "10:30:11")"),
      std::string::npos);
  Advance(30);
  Event(kHockOn, 1);
  // The history's start stays at the first digits.
  EXPECT_THAT(History(), ElementsAre("ID1 L1 02155551234 10:30:00-10:30:50 Out"));
}

TEST_F(Sequences, AnsweredRingWithoutNumberIsAnInCallWithoutNumber) {
  StartConnected();
  Event(kRing, 4);
  Event(kHockOff, 4);
  Event(kHockOn, 4);
  // With no number the history line has an empty number field, hence the two spaces.
  EXPECT_THAT(History(), ElementsAre("ID1 L4  10:30:00-10:30:00 In"));
}

TEST_F(Sequences, CallsOnSeveralLinesAreKeptApart) {
  StartConnected();
  Event(kCallerID, 1, "111");
  Event(kCallerID, 2, "222");
  Event(kAnswer, 2);
  Event(kDigits, 3, "333");
  Advance(1);
  Event(kHockOn, 3);
  Event(kHockOn, 2);
  Event(kMissed, 1);
  EXPECT_THAT(History(),
              ElementsAre("ID3 L3 333 10:30:00-10:30:01 Out", "ID2 L2 222 10:30:00-10:30:01 In",
                          "ID4 L1 111 10:30:01-10:30:01 Missed"));
}

TEST_F(Sequences, EmptyCallLogURLChangesStateButSendsNothing) {
  SetSetting("CallLogBaseURL", "");
  StartConnected();
  Event(kCallerID, 1, "111");
  Event(kAnswer, 1);
  Event(kHockOn, 1);
  // With an empty CallLogBaseURL no event reaches the uplink, yet the history is still written.
  EXPECT_THAT(FUplink.events, IsEmpty());
  EXPECT_THAT(History(), ElementsAre("ID1 L1 111 10:30:00-10:30:00 In"));
}

}  // namespace
}  // namespace zarvo::fakes
