// device_connect_test.cpp - the monitor's pass: device connect and
// disconnect, warm-up, dispatch, publication, and what bad device input
// does (a failed handler with its trace line, never a crash).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/unit/device/monitor_fixture.h"

namespace zarvo::fakes {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Expected status fragments. kTemplate is the entry for a slot above the device's line count, with
// Code -1 and a numeric Date. kIdle is a line whose status digit is 3.
const std::string kService =
    R"("Service":{"Code":1,"Description":"OK","Version":1,"IP":"192.168.1.10","Port":13647})";
const std::string kTemplate =
    R"({"Code":-1,"Status":"Inaccessible","ID":"0","Number":"","Date":46370,"Sent":1})";
const std::string kIdle =
    R"({"Code":3,"Status":"Idle","ID":"0","Number":"","Date":"14\/12\/2026","Sent":1})";

class Monitor : public MonitorTest {
 protected:
  // A connect event whose GetDeviceConnect writes `line_count`.
  void Connect(int16_t line_count = 8) {
    // The fourth field is the line count the fake GetDeviceConnect writes; one Poll then runs the
    // connect handler.
    FDevice.events.push_back({kConnect, 0, "", line_count});
    FMonitor->Poll();
  }
};

// Before any connection both documents publish as "{}". Code 15 matches no handler; the pass logs
// the answer value and still publishes once.
TEST_F(Monitor, PublishesEmptyDocumentsBeforeTheFirstConnection) {
  StartMonitor();
  EXPECT_EQ(FState.CopyLocalIPAddress(), "192.168.1.10");
  Event(15);
  EXPECT_EQ(FState.CopyStatusText(), "{}");
  EXPECT_EQ(FState.CopyCallHistoryText(), "{}");
  // Nothing fetched for an unknown code; the texts are published again.
  EXPECT_THAT(FDevice.calls, ElementsAre("GetNewAnswer"));
  EXPECT_EQ(FUplink.publications, 1);
  EXPECT_TRUE(Logged("Service NewAnswer OK  Ans = 15 : 10:30:00"));
}

TEST_F(Monitor, FourLineDeviceGetsTemplatesAboveItsLines) {
  SetSetting("StatusBaseURL", "http://127.0.0.1:9/status");
  StartMonitor();
  WarmUp();
  FDevice.line_number_default = "L04";
  FDevice.line_status_default = "3120";
  Connect(4);

  EXPECT_EQ(
      FState.CopyStatusText(),
      "{" + kService +
          R"(,"Device":{"Code":1,"Description":"Connected","LineCount":4,"Serial":"SER-1","Firmware":"FW 1.0","Index":0,"Model":" "},)"
          R"("Line1":)" +
          kIdle +
          R"(,"Line2":{"Code":1,"Status":"Hang Up","ID":"0","Number":"","Date":"14\/12\/2026","Sent":1})"
          R"(,"Line3":{"Code":2,"Status":"Disconnect","ID":"0","Number":"","Date":"14\/12\/2026","Sent":1})"
          R"(,"Line4":{"Code":0,"Status":"Inaccessible","ID":"0","Number":"","Date":"14\/12\/2026","Sent":1})"
          R"(,"Line5":)" +
          kTemplate + R"(,"Line6":)" + kTemplate + R"(,"Line7":)" + kTemplate + R"(,"Line8":)" +
          kTemplate + "}");
  // IsSupersetOf checks only that each trace line appears, not their order; Ans = 9 is the connect
  // event's answer.
  EXPECT_THAT(
      LogLines(),
      ::testing::IsSupersetOf(std::vector<std::string>{
          "Service NewAnswer OK  Ans = 9 : 10:30:00", "Service GetDeviceConnect OK : 10:30:00",
          "Service GetFirmware_Ver OK : 10:30:00", "Service GetVerDevice OK : 10:30:00",
          "Service Get_Line_NO OK L04 : 10:30:00", "Service GetLineStatus OK :10:30:00",
          "Service GetLineStatus Line1, Value = 3", "Service GetLineStatus Line4, Value = 0",
          "Service CallLogBaseURL OK :10:30:00", "Service StatusBaseURL OK :10:30:00",
          "Service CallerHistoryBaseURL OK :10:30:00"}));
  // One status upload starts with the configured base URL and the device serial.
  ASSERT_EQ(FUplink.status_uploads.size(), 1u);
  EXPECT_EQ(FUplink.status_uploads[0].base_url, "http://127.0.0.1:9/status");
  EXPECT_EQ(FUplink.status_uploads[0].serial, "SER-1");
  ASSERT_EQ(FUplink.call_history_uploads.size(), 1u);
  EXPECT_EQ(FUplink.call_history_uploads[0].base_url, "");  // stops the old, starts none
  // A connection emits one DeviceConnect event, code 13, carrying the serial and clock time but no
  // line or number.
  EXPECT_THAT(
      FUplink.events,
      ElementsAre(
          R"({"ID" : "", "Serial" : "SER-1", "Line" : "", "Number" : "", "StartDate" : "15/12/2026" , "StartTime" : "10:30:00", "EndDate" : "", "EndTime" : "", "Code" : "13", "Status" : "DeviceConnect", "Type" : ""})"));
  // The uploads a connection starts see this pass's publication.
  EXPECT_EQ(FUplink.publications, 1);
}

TEST_F(Monitor, NineLineDeviceGetsNoTemplateAndLineNineCannotBeUsed) {
  StartConnected("333333333", "L09");
  EXPECT_EQ(FMonitor->LineCount(), 9);
  EXPECT_EQ(Line(9), kIdle);
  const std::string status = FState.CopyStatusText();
  EXPECT_EQ(status.find(R"("Code":-1)"), std::string::npos);
  Event(kRing, 9);
  EXPECT_TRUE(Logged("Service GetRing Error Line 1363 : 10:30:00"));
  EXPECT_EQ(FState.CopyStatusText(), status);
}

// An answer of "-1" is retried five times, each after a 70 ms sleep and with an error trace,
// making six calls in all. The last answer is logged OK, and the unknown count becomes eight
// lines, replacing the 3 that GetDeviceConnect wrote.
TEST_F(Monitor, UnknownLineCountIsRetriedFiveTimesThenMeansEight) {
  StartMonitor();
  WarmUp();
  FDevice.line_number_default = "-1";
  Connect(3);
  EXPECT_EQ(FDevice.CallCount("Get_Line_NO"), 6u);
  EXPECT_THAT(FClock->Sleeps(),
              ElementsAre(std::chrono::milliseconds(70), std::chrono::milliseconds(70),
                          std::chrono::milliseconds(70), std::chrono::milliseconds(70),
                          std::chrono::milliseconds(70)));
  int errors = 0;
  for (const auto& line : LogLines()) errors += line == "Service Get_Line_NO Error -1 : 10:30:00";
  EXPECT_EQ(errors, 5);
  EXPECT_TRUE(Logged("Service Get_Line_NO OK -1 : 10:30:00"));
  EXPECT_EQ(FMonitor->LineCount(), 8);
  EXPECT_EQ(Line(8), kIdle);
}

// One GetLineStatus call comes from StartConnected's connection and four from this one. The four
// Not Found answers log three error lines, then the connection fails. The previous model stays
// published even though LineCount already reads 4.
TEST_F(Monitor, LineStatusNotFoundFourTimesFailsTheConnection) {
  StartConnected();
  const std::string before = FState.CopyStatusText();
  FDevice.line_number_default = "L04";
  FDevice.line_status_answers = {"Not Found", "Not Found", "Not Found", "Not Found"};
  Connect(3);
  EXPECT_EQ(FDevice.CallCount("GetLineStatus"), 1u + 4u);
  int errors = 0;
  for (const auto& line : LogLines())
    errors += line == "Service GetLineStatus Error : Not Found : 10:30:00";
  EXPECT_EQ(errors, 3);
  EXPECT_TRUE(Logged("Service GetLineStatus OK :10:30:00"));
  EXPECT_TRUE(Logged("Service GETCONNECT Error Line 1725 : 10:30:00"));
  EXPECT_EQ(FState.CopyStatusText(), before);  // the old model stays
  EXPECT_EQ(FMonitor->LineCount(), 4);         // step 5 was reached
}

// line_count_after shows where each case fails. With no usable line number the count keeps the 3
// from GetDeviceConnect; otherwise the parsed count is set before the status string is rejected.
TEST_F(Monitor, BadDeviceAnswersFailTheConnectionAndKeepTheModel) {
  struct Case {
    const char* line_number;
    const char* status;
    int16_t line_count_after;  // 3: what GetDeviceConnect wrote
  };
  const Case cases[] = {
      {"", "33333333", 3},     // no line count at all (after the retries)
      {"LNx", "33333333", 3},  // does not end in a digit
      {"L08", "333", 8},       // status shorter than the line count
      {"L04", "33a3", 4},      // a status that is not a digit
      {"L04",
       "33\xD9\xA3"
       "3",
       4},  // nor is an Arabic-Indic digit
  };
  StartConnected();
  const std::string before = FState.CopyStatusText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line_number + std::string(" / ") + c.status);
    // Clears the log so Logged sees only this connection's trace lines.
    ClearLog();
    FDevice.line_number_default = c.line_number;
    FDevice.line_status_default = c.status;
    Connect(3);
    EXPECT_TRUE(Logged("Service GETCONNECT Error Line 1725 : 10:30:00"));
    EXPECT_EQ(FState.CopyStatusText(), before);
    EXPECT_EQ(FMonitor->LineCount(), c.line_count_after);
  }
  // The loop goes on: a good connection is taken afterwards.
  FDevice.line_number_default = "L02";
  FDevice.line_status_default = "31";
  Connect();
  EXPECT_EQ(FMonitor->LineCount(), 2);
  EXPECT_EQ(Line(3), kTemplate);
}

TEST_F(Monitor, StatusDigitsFiveToNineGiveEmptyEntries) {
  StartConnected("35333333");
  EXPECT_EQ(Line(2), "{}");
  EXPECT_FALSE(Logged("Service GetLineStatus Line2, Value = 5"));
  for (uint8_t code : {kAnswer, kHockOn, kHockOff, kRing}) Event(code, 2);
  Event(kCallerID, 2, "111");
  Event(kDigits, 2, "12");
  Advance(100);
  Idle();
  EXPECT_EQ(Line(2), "{}");
  EXPECT_THAT(FUplink.events, IsEmpty());
  Event(kMissed, 2);
  EXPECT_EQ(Line(2), kIdle);
}

TEST_F(Monitor, DisconnectShowsTemplatesAndKeepsCallsAndSerial) {
  StartConnected();
  Event(kCallerID, 1, "111");
  const std::string status = FState.CopyStatusText();
  Event(kDisConnect);
  std::string expected =
      "{" + kService +
      R"(,"Device":{"Code":0,"Description":"DisConnected","LineCount":0,"Serial":"","Firmware":"","Index":0,"Model":" "})";
  for (int i = 1; i <= 8; ++i) expected += ",\"Line" + std::to_string(i) + "\":" + kTemplate;
  EXPECT_EQ(FState.CopyStatusText(), expected + "}");
  EXPECT_TRUE(Logged("Service GetDeviceDisConnect OK :10:30:00"));
  EXPECT_THAT(
      FUplink.events.back(),
      R"({"ID" : "", "Serial" : "SER-1", "Line" : "", "Number" : "", "StartDate" : "15/12/2026" , "StartTime" : "10:30:00", "EndDate" : "", "EndTime" : "", "Code" : "14", "Status" : "DeviceDisConnect", "Type" : ""})");
  EXPECT_EQ(FMonitor->LineCalls()[0].ID, ID(1));
  EXPECT_EQ(FMonitor->LineCount(), 8);
  EXPECT_NE(status, FState.CopyStatusText());
}

TEST_F(Monitor, WarmUpConsumesLineEventsButHandlesTheDevice) {
  StartMonitor();
  FDevice.events.push_back({kConnect, 0, "", 8});
  for (int i = 0; i < 14; ++i) FDevice.Push(kRing, 1);
  for (int i = 0; i < service::kWarmUpPolls; ++i) FMonitor->Poll();
  EXPECT_EQ(FDevice.CallCount("GetRing"), 14u);
  EXPECT_EQ(Line(1), kIdle);  // connected, and not ringing
  EXPECT_FALSE(Logged("Service GetRing OK : 10:30:00"));
  Event(kRing, 1);  // the 16th poll
  EXPECT_TRUE(Logged("Service GetRing OK : 10:30:00"));
  EXPECT_NE(Line(1), kIdle);
}

TEST_F(Monitor, FailedPollIsLoggedNotCountedAndRunsTheTimers) {
  StartConnected();
  Event(kCallerID, 1, "111");
  const int polls = FMonitor->PollCount();
  FDevice.failing = {"GetNewAnswer"};
  Advance(41);
  Idle();
  EXPECT_TRUE(Logged("Service NewAnswer Error Line 430 : 10:30:41"));
  EXPECT_EQ(FMonitor->PollCount(), polls);
  EXPECT_EQ(Line(1), kIdle);  // the ring timed out
}

TEST_F(Monitor, FailedFetchIsLoggedAndPublishedAnyway) {
  StartConnected();
  FDevice.failing = {"GetRing"};
  const int publications = FUplink.publications;
  Event(kRing, 1);
  EXPECT_TRUE(Logged("Service GetRing Error Line 1363 : 10:30:00"));
  EXPECT_EQ(FUplink.publications, publications + 1);
  EXPECT_EQ(Line(1), kIdle);
}

TEST_F(Monitor, LineOutsideOneToEightFailsEveryLineHandler) {
  struct Case {
    uint8_t code;
    int16_t line;
    const char* failure;
  };
  const Case cases[] = {
      {kAnswer, 0, "Service Answer Error Line 694 : 10:30:00"},
      {kCallerID, 9, "Service GetCallerID Error Line 827 :10:30:00"},
      {kHockOn, -1, "Service GetHockOn Error Line 729 :10:30:00"},
      {kHockOff, 9, "Service GetHockOff Error Line 1112 : 10:30:00"},
      {kDigits, 0, "Service GetDialNumber2 Error Line 1280 : 10:30:00"},
      {kRing, 32767, "Service GetRing Error Line 1363 : 10:30:00"},
      {kLineDown, 9, "Service GetLineDisconnect Error Line 1437 : 10:30:00"},
      {kMissed, 9, "Service GetMissedCall Error Line 1537 : 10:30:00"},
      {kLineUp, -32768, "Service GetLineConnect Error Line 1885 : 10:30:00"},
  };
  StartConnected();
  const std::string status = FState.CopyStatusText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    Event(c.code, c.line, "123");
    EXPECT_TRUE(Logged(c.failure));
    EXPECT_EQ(FState.CopyStatusText(), status);
  }
  Event(kCallerID, 1, "111");
  EXPECT_NE(Line(1), kIdle);
}

TEST_F(Monitor, LineEventBeforeTheFirstConnectionFails) {
  StartMonitor();
  WarmUp();
  Event(kRing, 1);
  EXPECT_TRUE(Logged("Service GetRing Error Line 1363 : 10:30:00"));
  EXPECT_EQ(FState.CopyStatusText(), "{}");
}

// While publication is forced to fail, both texts are the error constants and the failure is
// logged. Once it works again, the next pass publishes the real texts; the history, still empty,
// is "{}".
TEST_F(Monitor, FailedPublicationPublishesTheErrorTexts) {
  StartConnected();
  FMonitor->FailPublicationForTesting(true);
  Event(kRing, 1);
  EXPECT_EQ(FState.CopyStatusText(), service::kStatusModelErrorText);
  EXPECT_EQ(FState.CopyCallHistoryText(), service::kCallHistoryModelErrorText);
  EXPECT_TRUE(Logged("Service GetLineConnect Error Line 1953 : 10:30:00"));
  FMonitor->FailPublicationForTesting(false);
  Event(15);
  EXPECT_NE(Line(1), "");
  EXPECT_EQ(FState.CopyCallHistoryText(), "{}");
}

TEST_F(Monitor, CallLogSettingsAreReadAtEachConnection) {
  SetSetting("CallLogResource", "  api/calllog ");
  // A timeout of 0 reaches the uplink as 5 seconds, and the resource is trimmed and upper-cased,
  // so "  api/calllog " becomes "API/CALLLOG".
  FRegistry.Set(service::kSettingsKeyPath, "CallLogTimeout", platform::MakeDWordValue(0));
  StartConnected();
  Event(kCallerID, 1, "111");
  ASSERT_EQ(FUplink.event_settings.size(), 1u);
  EXPECT_EQ(FUplink.event_settings[0].base_url, kCallLogURL);
  EXPECT_EQ(FUplink.event_settings[0].resource, "API/CALLLOG");
  EXPECT_EQ(FUplink.event_settings[0].timeout_seconds, 5);
  // A failed read fails the connection after its trace line; the new
  // model is in place already.
  FRegistry.Set(service::kSettingsKeyPath, "StatusBaseURL", platform::MakeDWordValue(1));
  ClearLog();
  FDevice.line_number_default = "L02";
  Connect();
  EXPECT_TRUE(Logged("Service StatusBaseURL OK :10:30:00"));
  EXPECT_TRUE(Logged("Service GETCONNECT Error Line 1725 : 10:30:00"));
  EXPECT_EQ(FMonitor->LineCount(), 2);
  EXPECT_EQ(Line(3), kTemplate);
}

// Names the value given a wrong registry type, and the call-log settings the next event is
// expected to carry.
struct FailedReadCase {
  const char* failing;  // the call-log value stored with a wrong type
  const char* base_url;
  const char* resource;
  int32_t timeout_seconds;
};

class CallLogReadFailure : public Monitor, public ::testing::WithParamInterface<FailedReadCase> {};

// A failed read ends the connect handler; the values read before it stay.
TEST_P(CallLogReadFailure, KeepsTheValuesReadBeforeIt) {
  // The three values are read in the order base URL, resource, timeout. The failing one and any
  // after it keep their old values ("old" upper-cased to OLD, timeout 30); any before it take the
  // new ones.
  const FailedReadCase& c = GetParam();
  SetSetting("CallLogResource", "old");
  FRegistry.Set(service::kSettingsKeyPath, "CallLogTimeout", platform::MakeDWordValue(30));
  StartConnected();

  SetSetting("CallLogBaseURL", "http://127.0.0.1:9/new");
  SetSetting("CallLogResource", "new");
  FRegistry.Set(service::kSettingsKeyPath, "CallLogTimeout", platform::MakeDWordValue(40));
  // The timeout is normally a DWORD, so it fails by being a string; the two string values fail by
  // being DWORDs.
  if (std::string(c.failing) == "CallLogTimeout")
    SetSetting(c.failing, "40");  // REG_SZ where a number belongs
  else
    FRegistry.Set(service::kSettingsKeyPath, c.failing, platform::MakeDWordValue(1));
  ClearLog();
  Connect();
  EXPECT_TRUE(Logged("Service GETCONNECT Error Line 1725 : 10:30:00"));

  Event(kCallerID, 1, "111");
  ASSERT_EQ(FUplink.event_settings.size(), 1u);
  EXPECT_EQ(FUplink.event_settings[0].base_url, c.base_url);
  EXPECT_EQ(FUplink.event_settings[0].resource, c.resource);
  EXPECT_EQ(FUplink.event_settings[0].timeout_seconds, c.timeout_seconds);
}

INSTANTIATE_TEST_SUITE_P(
    EachValue, CallLogReadFailure,
    ::testing::Values(FailedReadCase{"CallLogBaseURL", kCallLogURL, "OLD", 30},
                      FailedReadCase{"CallLogResource", "http://127.0.0.1:9/new", "OLD", 30},
                      FailedReadCase{"CallLogTimeout", "http://127.0.0.1:9/new", "NEW", 30}));

TEST_F(Monitor, ABlankCallLogBaseURLStillHandsOnEveryEvent) {
  // Only an empty base URL means no call log (Sequences.EmptyCallLogURL...);
  // the upload thread itself ends without a request for a blank one.
  for (const std::string base_url : {" ", "  \t "}) {
    SetSetting("CallLogBaseURL", base_url);
    StartMonitor();
    WarmUp();
    FDevice.line_status_default = "33333333";
    FDevice.line_number_default = "L08";
    Event(kConnect);
    Event(kCallerID, 1, "111");
    Event(kDisConnect);
    ASSERT_EQ(FUplink.event_settings.size(), 3u);
    for (const auto& settings : FUplink.event_settings) EXPECT_EQ(settings.base_url, base_url);
    // Cleared so the next iteration counts only its own three events.
    FUplink.events.clear();
    FUplink.event_settings.clear();
  }
}

TEST_F(Monitor, NumbersWithQuotesAndForeignLettersStayValidJson) {
  StartConnected();
  const std::string number = "\"O'Brien\" \\ \xC3\xA9/5";
  Event(kCallerID, 1, number);
  ASSERT_EQ(FUplink.events.size(), 1u);
  rapidjson::Document event;
  event.Parse(FUplink.events[0].c_str());
  ASSERT_FALSE(event.HasParseError()) << FUplink.events[0];
  EXPECT_EQ(std::string(event["Number"].GetString()), number);
  EXPECT_NE(FUplink.events[0].find(R"("Number" : "\"O'Brien\" \\ )"
                                   "\xC3\xA9"
                                   R"(/5")"),
            std::string::npos);
  EXPECT_NE(FState.CopyStatusText().find(R"("Number":"\"O'Brien\" \\ \u00E9\/5")"),
            std::string::npos);
}

// "+00989121234567" appears as 989121234567 in status, log and event: the plus sign and leading
// zeros are gone, as reading the digits as an integer gives.
TEST_F(Monitor, CallerIDNumbersAreReadAsIntegersWhereTheyCan) {
  StartConnected();
  Event(kCallerID, 1, "+00989121234567");
  EXPECT_NE(Line(1).find(R"("Number":"989121234567")"), std::string::npos);
  EXPECT_TRUE(Logged("Service GetCallerID OK Tel 989121234567 : 10:30:00"));
  EXPECT_NE(FUplink.events[0].find(R"("Number" : "989121234567")"), std::string::npos);
}

}  // namespace
}  // namespace zarvo::fakes
