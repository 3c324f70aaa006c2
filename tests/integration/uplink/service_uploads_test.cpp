// service_uploads_test.cpp - the real ZarvoCallerIDService with the
// simulated device, uploading to a local receiver: a whole incoming and a
// whole outgoing call reach the call-log API as exact CallEvent texts, the
// status document arrives at every interval, and the call history arrives
// with each completed call. Misbehaving receivers hold none of it up.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <array>
#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "tests/fakes/child_process.h"
#include "tests/fakes/device_control_client.h"
#include "tests/fakes/environment.h"
#include "tests/fakes/http_test_client.h"
#include "tests/fakes/loopback.h"
#include "tests/fakes/recording_http_server.h"
#include "tests/fakes/service_settings.h"
#include "tests/fakes/temp_root.h"
#include "tests/fakes/wait_for.h"

namespace zarvo::fakes {
namespace {

using namespace std::chrono_literals;

constexpr char kCallLogTarget[] = "/calls/CALLLOG";
constexpr char kStatusTarget[] = "/status-api/UPLOAD";
constexpr char kHistoryTarget[] = "/history-api/upload";
constexpr char kSerial[] = "ZSIM-7";

// The eleven values of a CallEvent, read by its fixed pieces. nullopt
// unless the text is exactly those pieces and values, byte for byte.
using CallEvent = std::array<std::string, 11>;
enum Field {
  kID,
  kSerialField,
  kLine,
  kNumber,
  kStartDate,
  kStartTime,
  kEndDate,
  kEndTime,
  kCode,
  kStatus,
  kType
};
constexpr std::array<const char*, 12> kPieces = {
    "{\"ID\" : \"",         "\", \"Serial\" : \"",    "\", \"Line\" : \"",
    "\", \"Number\" : \"",  "\", \"StartDate\" : \"", "\" , \"StartTime\" : \"",
    "\", \"EndDate\" : \"", "\", \"EndTime\" : \"",   "\", \"Code\" : \"",
    "\", \"Status\" : \"",  "\", \"Type\" : \"",      "\"}"};

std::optional<CallEvent> ReadCallEvent(const std::string& text) {
  CallEvent values;
  if (text.rfind(kPieces[0], 0) != 0) return std::nullopt;
  size_t at = std::string(kPieces[0]).size();
  for (size_t i = 0; i < values.size(); ++i) {
    const size_t next = text.find(kPieces[i + 1], at);
    if (next == std::string::npos) return std::nullopt;
    values[i] = text.substr(at, next - at);
    at = next + std::string(kPieces[i + 1]).size();
  }
  if (at != text.size()) return std::nullopt;
  std::string rebuilt;
  for (size_t i = 0; i < values.size(); ++i) rebuilt += kPieces[i] + values[i];
  rebuilt += kPieces[11];
  if (rebuilt != text) return std::nullopt;
  return values;
}

// The text of member `name` of `object`; empty when either is missing.
std::string Text(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return {};
  auto m = object.FindMember(name);
  return m != object.MemberEnd() && m->value.IsString() ? m->value.GetString() : std::string();
}
const rapidjson::Value& Member(const rapidjson::Value& object, const char* name) {
  static const rapidjson::Value kNull;
  if (!object.IsObject()) return kNull;
  auto m = object.FindMember(name);
  return m != object.MemberEnd() ? m->value : kNull;
}

const std::regex kCallID("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
const std::regex kDate("[0-3][0-9]/[01][0-9]/[0-9]{4}");
const std::regex kTime("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");

// What a test expects of one event; the dates and the call ID are checked
// by their form, and against each other by the test.
void ExpectEvent(const CallEvent& e, const std::string& code, const std::string& status,
                 const std::string& type, const std::string& line, const std::string& number,
                 bool has_id, bool has_end) {
  EXPECT_EQ(e[kCode], code);
  EXPECT_EQ(e[kStatus], status);
  EXPECT_EQ(e[kType], type);
  EXPECT_EQ(e[kSerialField], kSerial);
  EXPECT_EQ(e[kLine], line);
  EXPECT_EQ(e[kNumber], number);
  if (has_id)
    EXPECT_TRUE(std::regex_match(e[kID], kCallID)) << e[kID];
  else
    EXPECT_EQ(e[kID], "");
  EXPECT_TRUE(std::regex_match(e[kStartDate], kDate)) << e[kStartDate];
  EXPECT_TRUE(std::regex_match(e[kStartTime], kTime)) << e[kStartTime];
  if (has_end) {
    EXPECT_TRUE(std::regex_match(e[kEndDate], kDate)) << e[kEndDate];
    EXPECT_TRUE(std::regex_match(e[kEndTime], kTime)) << e[kEndTime];
  } else {
    EXPECT_EQ(e[kEndDate], "");
    EXPECT_EQ(e[kEndTime], "");
  }
}

class ServiceUploadsTest : public ::testing::Test {
 protected:
  std::vector<RecordedRequest> RequestsTo(const std::string& target) {
    std::vector<RecordedRequest> out;
    for (auto& r : FReceiver.Requests())
      if (r.Target() == target) out.push_back(r);
    return out;
  }
  std::vector<CallEvent> CallEvents() {
    std::vector<CallEvent> events;
    for (const auto& r : RequestsTo(kCallLogTarget)) {
      auto event = ReadCallEvent(r.body);
      EXPECT_TRUE(event) << "not a CallEvent text: " << r.body;
      if (event) events.push_back(*event);
    }
    return events;
  }
  // The event with that code and status, waiting for it to arrive.
  std::optional<CallEvent> AwaitEvent(const std::string& code, const std::string& status,
                                      const std::string& type) {
    std::optional<CallEvent> found;
    WaitFor([&] {
      for (const auto& e : CallEvents())
        if (e[kCode] == code && e[kStatus] == status && e[kType] == type) found = e;
      return found.has_value();
    });
    return found;
  }
  // The latest history upload that holds `id` completed.
  bool AwaitCompletedInHistory(const std::string& id, const std::string& type,
                               const std::string& number) {
    return WaitFor([&] {
      auto uploads = RequestsTo(kHistoryTarget);
      if (uploads.empty()) return false;
      rapidjson::Document doc;
      doc.Parse(uploads.back().body.c_str());
      const auto& entry = Member(doc, id.c_str());
      return Text(entry, "Type") == type && Text(entry, "Number") == number &&
             !Text(entry, "EndDate").empty();
    });
  }
  // What the service runs with: no device settings of the caller's, and
  // proxy variables that name a dead proxy, which the uploads must ignore.
  std::vector<std::string> ServiceEnvironment(uint16_t control_port) {
    std::vector<std::string> dropped = {"ZARVO_DEVICE_"};
    std::vector<std::string> added = {
        "ZARVO_ROOT=" + FRoot.path(),
        "ZARVO_DEVICE_CONTROL=127.0.0.1:" + std::to_string(control_port)};
    const std::string dead_proxy = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort());
    for (const char* name : kProxyVariables) {
      dropped.push_back(std::string(name) + "=");
      added.push_back(std::string(name) + "=" + dead_proxy);
    }
    for (const char* name : kNoProxyVariables) dropped.push_back(std::string(name) + "=");
    return EnvironmentWithout(dropped, added);
  }
  std::string ServiceLog() { return TempRoot::ReadFile(FLogPath); }
  bool LogHas(const std::string& text) { return ServiceLog().find(text) != std::string::npos; }

  TempRoot FRoot;
  std::string FLogPath = FRoot.WriteFile("var/log/CallerIDLog.txt", "");
  RecordingHttpServer FReceiver;
};

TEST_F(ServiceUploadsTest, CallsStatusAndHistoryReachTheirApis) {
  WriteServiceSettings(
      {{"Port", platform::MakeDWordValue(UnusedLoopbackPort())},
       {"CallLogBaseURL", platform::MakeStringValue(FReceiver.BaseURL() + "/calls/")},
       {"CallLogResource", platform::MakeStringValue(" calllog ")},
       {"StatusBaseURL", platform::MakeStringValue(FReceiver.BaseURL() + "/status-api")},
       {"StatusResource", platform::MakeStringValue("upload")},
       {"StatusInterval", platform::MakeDWordValue(1)},
       {"CallHistoryBaseURL", platform::MakeStringValue(FReceiver.BaseURL() + "/history-api")},
       {"CallHistoryResource", platform::MakeStringValue("upload")},
       {"CallHistoryInterval", platform::MakeDWordValue(1)}});
  const uint16_t control_port = UnusedLoopbackPort();
  ChildProcess service(std::string(ZARVO_BIN_DIR) + "/ZarvoCallerIDService", {},
                       ServiceEnvironment(control_port));
  ASSERT_TRUE(service.Running());
  DeviceControlClient control;
  ASSERT_TRUE(WaitFor([&] { return control.Connect(control_port); }));
  ASSERT_EQ(control.Send(std::string("connect 8 33333333 ") + kSerial + " FW 1.2"), "OK");

  // The connection itself is a call event.
  auto connected = AwaitEvent("13", "DeviceConnect", "");
  ASSERT_TRUE(connected);
  ExpectEvent(*connected, "13", "DeviceConnect", "", "", "", false, false);

  // The status document arrives at every interval, each time the current one.
  ASSERT_TRUE(WaitFor([&] { return RequestsTo(kStatusTarget).size() >= 3; }));
  for (const auto& upload : RequestsTo(kStatusTarget)) {
    EXPECT_EQ(upload.Method(), "POST");
    EXPECT_EQ(upload.Header("Content-Type"), "application/json");
    EXPECT_EQ(upload.Header("User-Agent"), "OrvelleTamsk/1.0");
    EXPECT_FALSE(upload.Header("Authorization"));
    rapidjson::Document doc;
    doc.Parse(upload.body.c_str());
    ASSERT_TRUE(doc.IsObject()) << upload.body;
    EXPECT_EQ(Text(Member(doc, "Device"), "Serial"), kSerial);
    EXPECT_TRUE(doc.HasMember("Line8"));
  }

  // A whole incoming call on line 2. Rings in the monitor's first moments
  // are only consumed: ring until one is taken.
  ASSERT_TRUE(RingUntilTaken(control, 2, [&] { return LogHas("Service GetRing OK : "); }));
  ASSERT_EQ(control.Send("callerid 2 09121234567"), "OK");
  auto ring = AwaitEvent("6", "Ring", "In");
  ASSERT_TRUE(ring);
  // The status upload shows the ringing line.
  ASSERT_TRUE(WaitFor([&] {
    auto uploads = RequestsTo(kStatusTarget);
    rapidjson::Document doc;
    doc.Parse(uploads.back().body.c_str());
    return Text(Member(doc, "Line2"), "Status") == "Ring" &&
           Text(Member(doc, "Line2"), "Number") == "9121234567";
  }));
  ASSERT_EQ(control.Send("answer 2"), "OK");
  auto start_in = AwaitEvent("12", "CallStart", "In");
  ASSERT_TRUE(start_in);
  ASSERT_EQ(control.Send("hookon 2"), "OK");
  auto end_in = AwaitEvent("10", "CallEnd", "In");
  ASSERT_TRUE(end_in);

  ExpectEvent(*ring, "6", "Ring", "In", "2", "9121234567", true, false);
  ExpectEvent(*start_in, "12", "CallStart", "In", "2", "9121234567", true, false);
  ExpectEvent(*end_in, "10", "CallEnd", "In", "2", "9121234567", true, true);
  EXPECT_EQ((*start_in)[kID], (*ring)[kID]);
  EXPECT_EQ((*end_in)[kID], (*ring)[kID]);
  // The call ends where it was answered.
  EXPECT_EQ((*end_in)[kStartDate], (*start_in)[kStartDate]);
  EXPECT_EQ((*end_in)[kStartTime], (*start_in)[kStartTime]);
  EXPECT_TRUE(AwaitCompletedInHistory((*ring)[kID], "In", "9121234567"));

  // A whole outgoing call on line 1: the call starts once no digit has
  // come for more than 8 seconds.
  ASSERT_EQ(control.Send("dial 1 0912555"), "OK");
  auto start_out = AwaitEvent("12", "CallStart", "Out");
  ASSERT_TRUE(start_out);
  ASSERT_EQ(control.Send("hookon 1"), "OK");
  auto end_out = AwaitEvent("10", "CallEnd", "Out");
  ASSERT_TRUE(end_out);
  ExpectEvent(*start_out, "12", "CallStart", "Out", "1", "0912555", true, false);
  ExpectEvent(*end_out, "10", "CallEnd", "Out", "1", "0912555", true, true);
  EXPECT_EQ((*end_out)[kID], (*start_out)[kID]);
  EXPECT_EQ((*end_out)[kStartTime], (*start_out)[kStartTime]);
  EXPECT_TRUE(AwaitCompletedInHistory((*start_out)[kID], "Out", "0912555"));

  // Every upload is exactly what was sent once: the call log saw each
  // event once, in the order they happened.
  std::vector<std::string> order;
  for (const auto& e : CallEvents()) order.push_back(e[kCode] + " " + e[kStatus] + " " + e[kType]);
  EXPECT_EQ(order,
            (std::vector<std::string>{"13 DeviceConnect ", "6 Ring In", "12 CallStart In",
                                      "10 CallEnd In", "12 CallStart Out", "10 CallEnd Out"}));

  EXPECT_EQ(service.Stop(), 0);
  EXPECT_TRUE(LogHas("Service EventThread.Terminate : "));
}

TEST_F(ServiceUploadsTest, MisbehavingApisHoldNothingUp) {
  // A status API that never answers, a history API that answers garbage
  // and a call-log base URL without a scheme whose host refuses: the
  // device is still polled, the page still served, the service still
  // stops cleanly.
  RecordingHttpServer silent([](auto&, size_t) { return ScriptedReply::NeverAnswer(); });
  RecordingHttpServer garbage([](auto&, size_t) { return ScriptedReply::Raw("\x01 garbage"); });
  const uint16_t web_port = UnusedLoopbackPort();
  WriteServiceSettings(
      {{"Port", platform::MakeDWordValue(web_port)},
       {"CallLogBaseURL",
        platform::MakeStringValue("127.0.0.1:" + std::to_string(UnusedLoopbackPort()))},
       {"StatusBaseURL", platform::MakeStringValue(silent.BaseURL())},
       {"CallHistoryBaseURL", platform::MakeStringValue(garbage.BaseURL())},
       {"CallHistoryInterval", platform::MakeDWordValue(1)}});
  const uint16_t control_port = UnusedLoopbackPort();
  ChildProcess service(std::string(ZARVO_BIN_DIR) + "/ZarvoCallerIDService", {},
                       ServiceEnvironment(control_port));
  ASSERT_TRUE(service.Running());
  DeviceControlClient control;
  ASSERT_TRUE(WaitFor([&] { return control.Connect(control_port); }));
  ASSERT_EQ(control.Send(std::string("connect 8 33333333 ") + kSerial + " FW 1.2"), "OK");
  ASSERT_TRUE(silent.WaitForRequests(1, 60s));
  ASSERT_TRUE(garbage.WaitForRequests(3, 60s));

  // The device is still polled: a ring is taken while the uploads fail.
  ASSERT_TRUE(RingUntilTaken(control, 3, [&] { return LogHas("Service GetRing OK : "); }));
  // The local web interface still answers.
  ASSERT_TRUE(WaitFor([&] { return ListeningOnLoopback(web_port); }));
  EXPECT_EQ(SendRaw(web_port, "GET / HTTP/1.1\r\nHost: x\r\n\r\n").substr(0, 9), "HTTP/1.1 ");
  EXPECT_TRUE(service.Alive());
  EXPECT_EQ(service.Stop(), 0);
}

}  // namespace
}  // namespace zarvo::fakes
