// call_history_upload_test.cpp - `TThreadCallHistory`: the entry limit,
// the single upload of an interval below 1, URL settings used as stored,
// the login gate, and passes with nothing to send.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "service/uplink/thread_call_history.h"
#include "tests/fakes/wait_for.h"
#include "tests/unit/uplink/uplink_fixture.h"

namespace zarvo::service {
namespace {

// The serial that is passed to every history thread and expected back in login credentials and
// bodies.
constexpr char kSerial[] = "SER123";

// A history of `n` completed calls, oldest first, keyed C1 ... Cn.
std::string History(int n) {
  std::string text = "{";
  for (int i = 1; i <= n; ++i) {
    if (i > 1) text += ",";
    text += "\"C" + std::to_string(i) +
            "\":{\"Line\":\"2\",\"Number\":\"0912\",\"StartDate\":\"15\\/12\\/2026\","
            "\"StartTime\":\"10:30:00\",\"EndDate\":\"15\\/12\\/2026\",\"EndTime\":\"10:31:00\","
            "\"Type\":\"In\"}";
  }
  return text + "}";
}

// Parses with rapidjson and lists member names in document order. A body that is not an object
// yields an empty list, so a bad body fails the comparison instead of crashing.
std::vector<std::string> MemberNames(const std::string& body) {
  rapidjson::Document doc;
  doc.Parse(body.c_str());
  std::vector<std::string> names;
  if (!doc.IsObject()) return names;
  for (const auto& m : doc.GetObject()) names.emplace_back(m.name.GetString());
  return names;
}

// For example, Names(151, 200) gives C151 … C200; first greater than last gives an empty list, as
// for an empty history.
std::vector<std::string> Names(int first, int last) {
  std::vector<std::string> names;
  for (int i = first; i <= last; ++i) names.push_back("C" + std::to_string(i));
  return names;
}

class CallHistoryUploadTest : public UplinkTest {
 protected:
  std::weak_ptr<TThreadCallHistory> StartHistory(const std::string& base_url) {
    return Start(std::make_shared<TThreadCallHistory>(Context(), base_url, kSerial));
  }
};

struct LimitCase {
  int32_t count;
  int stored;      // entries in the history
  int first_sent;  // C<first_sent> ... C<stored> are sent
};

class CallHistoryLimitTest : public CallHistoryUploadTest,
                             public ::testing::WithParamInterface<LimitCase> {};

TEST_P(CallHistoryLimitTest, LeavesOutTheOldestEntriesOnce) {
  const LimitCase& c = GetParam();
  RecordingHttpServer server;
  SetInteger("CallHistoryCount", c.count);
  SetInteger("CallHistoryInterval", 0);
  // The second argument is the history; the first is the status, which this test does not read.
  FState.Publish("{}", History(c.stored));

  StartHistory(server.BaseURL());
  // Interval 0: the thread ends by itself after exactly one upload.
  ASSERT_TRUE(AllReleased());
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(MemberNames(server.Requests()[0].body), Names(c.first_sent, c.stored));
  // No sleep at all: with interval 0 the thread ends straight after its upload.
  EXPECT_TRUE(SleepCounts().empty());
}

// The rows show 200 minus count oldest entries left out, but only when more entries than that
// exist. With count 50, 150 go: 200 stored sends C151 … C200, 180 sends C151 … C180, and 120 keeps
// all. Counts of 0, negative, or 200 and above drop nothing. An empty history still sends one
// object with no members.
INSTANTIATE_TEST_SUITE_P(Counts, CallHistoryLimitTest,
                         ::testing::Values(LimitCase{200, 200, 1}, LimitCase{0, 200, 1},
                                           LimitCase{50, 200, 151}, LimitCase{50, 180, 151},
                                           LimitCase{50, 120, 1}, LimitCase{199, 200, 2},
                                           LimitCase{250, 200, 1}, LimitCase{-1, 200, 1},
                                           LimitCase{INT32_MIN, 200, 1}, LimitCase{50, 0, 1}));

TEST(CallHistoryBody, IsTheHistoryRewrittenCompactOrNothingForANonObject) {
  const std::string history = History(3);
  EXPECT_EQ(LimitCallHistory(history, 200), history);
  // Duplicate names and their order survive; the first two members go.
  EXPECT_EQ(LimitCallHistory("{\"A\":1,\"A\":2,\"B\":\"\xD8\xB9\",\"A\":3}", 198),
            "{\"B\":\"\\u0639\",\"A\":3}");
  // Empty text, plain text, an array, an unclosed object, trailing garbage and a bare string all
  // yield no value at all.
  for (const char* text : {"", "initializing.", "[1,2]", "{\"A\":1", "{} x", "\"text\""})
    EXPECT_FALSE(LimitCallHistory(text, 200)) << text;
  const std::string too_deep =
      "{\"A\":" + std::string(300000, '[') + std::string(300000, ']') + "}";
  EXPECT_FALSE(LimitCallHistory(too_deep, 200));
}

TEST_F(CallHistoryUploadTest, APassWithoutAHistoryObjectSendsNothingAndTheNextOneSends) {
  RecordingHttpServer server;
  SetInteger("CallHistoryInterval", 5);
  // An empty history makes a pass send nothing, though the pass still sleeps its interval.
  FState.Publish("{}", "");
  StartHistory(server.BaseURL());

  // Three sleeps with no request prove several passes ran without sending before the history
  // appears.
  ASSERT_TRUE(fakes::WaitFor([&] { return SleepCounts().size() >= 3; }, 10s));
  EXPECT_EQ(server.RequestCount(), 0u);
  FState.Publish("{}", History(2));
  ASSERT_TRUE(server.WaitForRequests(1));
  StopAll();
  EXPECT_EQ(server.Requests()[0].body, History(2));
  // The interval of 5 is slept as 5000 ms.
  for (int64_t ms : SleepCounts()) EXPECT_EQ(ms, 5000);
}

// The login URL joins its own base and resource; the upload joins the base given to the thread. A
// GET login sends serial:password, ignoring the configured user name.
TEST_F(CallHistoryUploadTest, UsesTheURLSettingsAsStoredAndAGetLoginsCredentials) {
  RecordingHttpServer server;
  FState.Publish("{}", History(1));
  SetText("CallHistoryLoginBaseURL", server.BaseURL() + "/Auth/");
  SetText("CallHistoryLoginResource", "login/Check");
  SetText("CallHistoryResource", "api/History");
  SetText("CallHistoryPassword", "hp");
  SetText("CallHistoryLoginMethod", "get");
  SetText("CallHistoryAuthUserName", "hist-user");

  StartHistory(server.BaseURL() + "/Base");
  ASSERT_TRUE(server.WaitForRequests(2));
  StopAll();

  const auto requests = server.Requests();
  EXPECT_EQ(requests[0].request_line, "GET /Auth/login/Check HTTP/1.1");
  EXPECT_EQ(requests[0].Header("Authorization"), "Basic U0VSMTIzOmhw");  // SER123:hp
  EXPECT_EQ(requests[1].request_line, "POST /Base/api/History HTTP/1.1");
  EXPECT_EQ(requests[1].Header("Authorization"), "Basic U0VSMTIzOmhw");
  EXPECT_EQ(requests[1].Header("User-Agent"), "OrvelleTamsk/1.0");
  EXPECT_EQ(requests[1].body, History(1));
  // This login writes no trace lines.
  EXPECT_EQ(LogText(), "");
}

// The method setting "  Post " still gives a POST, so it is trimmed and compared without regard to
// case. The login body carries the serial, not the user name.
TEST_F(CallHistoryUploadTest, APostLoginSendsTheBodyAndTheConfiguredUserAlone) {
  // A refusal first: retried after 5 s and 5 s more, without trace lines.
  RecordingHttpServer server(
      [](auto&, size_t index) { return ScriptedReply::Answer(index == 0 ? 403 : 200); });
  FState.Publish("{}", History(1));
  SetText("CallHistoryLoginBaseURL", server.BaseURL());
  SetText("CallHistoryLoginResource", "login");
  SetText("CallHistoryLoginMethod", "  Post ");
  SetText("CallHistoryPassword", "hp");
  SetText("CallHistoryAuthUserName", "hist-user");

  StartHistory(server.BaseURL());
  // Three requests: the refused login, the accepted login, and then the upload.
  ASSERT_TRUE(server.WaitForRequests(3));
  StopAll();

  const auto requests = server.Requests();
  for (int i : {0, 1}) {
    EXPECT_EQ(requests[i].request_line, "POST /login HTTP/1.1");
    EXPECT_EQ(requests[i].body, "{\"username\":\"SER123\",\"password\":\"hp\"}");
    // A user name without a password still counts as configured.
    EXPECT_EQ(requests[i].Header("Authorization"), "Basic aGlzdC11c2VyOg==");  // hist-user:
  }
  EXPECT_EQ(requests[2].Header("Authorization"), "Basic aGlzdC11c2VyOg==");
  EXPECT_EQ(requests[2].body, History(1));
  const auto sleeps = SleepCounts();
  ASSERT_GE(sleeps.size(), 2u);
  EXPECT_EQ(sleeps[0], 5000);
  EXPECT_EQ(sleeps[1], 5000);
  EXPECT_EQ(LogText(), "");
}

// The first upload's connection is closed unanswered. Later passes still run, and each sends the
// same unchanged history.
TEST_F(CallHistoryUploadTest, AFailedUploadDoesNotStopTheNextOnes) {
  RecordingHttpServer server([](auto&, size_t index) {
    return index == 0 ? ScriptedReply::Close() : ScriptedReply::Answer(200);
  });
  FState.Publish("{}", History(2));
  SetInteger("CallHistoryInterval", 2);
  StartHistory(server.BaseURL());
  ASSERT_TRUE(server.WaitForRequests(3));
  StopAll();
  for (const auto& r : server.Requests()) EXPECT_EQ(r.body, History(2));
}

}  // namespace
}  // namespace zarvo::service
