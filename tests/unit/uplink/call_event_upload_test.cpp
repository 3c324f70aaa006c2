// call_event_upload_test.cpp - `TThreadEvent`: one POST per call event,
// its exact bytes, URL joining, time-outs, and failures that lose the event
// without touching other uploads.
#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "service/uplink/thread_event.h"
#include "service/uplink/url_join.h"
#include "tests/fakes/loopback.h"
#include "tests/unit/uplink/uplink_fixture.h"

namespace zarvo::service {
namespace {

// A call event as the device monitor composes it, with a Persian name in
// the number to show the body travels as UTF-8 untouched.
const std::string kRingEvent =
    "{\"ID\" : \"0F3C2A9E-6B1D-4E57-9A0C-3D2B1E4F5A6B\", \"Serial\" : \"33333333\", "
    "\"Line\" : \"2\", \"Number\" : \"09121234567 \xD8\xB9\xD9\x84\xDB\x8C\", "
    "\"StartDate\" : \"15/12/2026\" , \"StartTime\" : \"10:30:00\", \"EndDate\" : \"\", "
    "\"EndTime\" : \"\", \"Code\" : \"6\", \"Status\" : \"Ring\", \"Type\" : \"In\"}";

using CallEventTest = UplinkTest;

// The stored resource has blanks around it, yet the request line shows "/API/CALLLOG". The join
// keeps case (see the "Mixed" row below), so the resource read through FSettings must come back
// trimmed and upper-cased, and the base's trailing slash must not double up.
TEST_F(CallEventTest, PostsTheEventWithExactlyTheseBytes) {
  RecordingHttpServer server;
  SetText("CallLogBaseURL", server.BaseURL() + "/");
  SetText("CallLogResource", "  api/calllog \t");
  SetInteger("CallLogTimeout", 7);
  // The thread gets the values as FSettings reads them, not as stored, so this test covers the
  // reading step as well.
  const CallLogSettings settings{FSettings.CallLogBaseURL(), FSettings.CallLogResource(),
                                 FSettings.CallLogTimeout()};

  Start(std::make_shared<TThreadEvent>(Context(), kRingEvent, settings));
  // Counting requests only after every started thread has been released means no upload can still
  // be in flight when the count is taken.
  ASSERT_TRUE(AllReleased());

  ASSERT_EQ(server.RequestCount(), 1u);
  const RecordedRequest sent = server.Requests()[0];
  // The header order is libcurl's: Host first, then ours as given.
  EXPECT_EQ(sent.head,
            "POST /API/CALLLOG HTTP/1.1\r\n"
            "Host: 127.0.0.1:" +
                std::to_string(server.Port()) +
                "\r\n"
                "Accept: application/json, text/plain; q=0.9, text/html;q=0.8,\r\n"
                "Accept-Charset: utf-8, *;q=0.8\r\n"
                "User-Agent: OrvelleTamsk/1.0\r\n"
                "Content-Type: application/json\r\n"
                "Content-Length: " +
                std::to_string(kRingEvent.size()) + "\r\n\r\n");
  // Byte-for-byte equality means the UTF-8 name and the JSON spacing arrive untouched. The
  // Content-Length above uses size(), which counts bytes, so the multi-byte name counts for more
  // than its visible characters.
  EXPECT_EQ(sent.body, kRingEvent);
}

// One row of the join table: the same row checks both the joined string and what actually reaches
// the receiver.
struct JoinCase {
  const char* base;  // "{}" stands for 127.0.0.1:<port>
  const char* resource;
  const char* url;     // the joined URL
  const char* target;  // what the receiver sees in the request line
};

std::string Fill(std::string pattern, uint16_t port) {
  const size_t at = pattern.find("{}");
  if (at != std::string::npos) pattern.replace(at, 2, "127.0.0.1:" + std::to_string(port));
  return pattern;
}

// A base that is empty or a bare scheme keeps the slashes of "://" (the
// empty base URL once came out as "http:/").
TEST(JoinURL, KeepsTheSlashesOfABareScheme) {
  const struct {
    const char* base;
    const char* resource;
    const char* url;
  } cases[] = {
      {"", "", "http://"},
      {"", "calllog", "http://calllog"},
      {" https:// ", "/a", "https://a"},
      {"http:///", "?q", "http://?q"},
  };
  // Streaming the base names the failing row, since the rows share one line.
  for (const auto& c : cases) EXPECT_EQ(JoinURL(c.base, c.resource), c.url) << c.base;
}

class UrlJoinTest : public UplinkTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(UrlJoinTest, ReachesTheJoinedAddress) {
  const JoinCase& c = GetParam();
  RecordingHttpServer server;
  const std::string base = Fill(c.base, server.Port());
  EXPECT_EQ(JoinURL(base, c.resource), Fill(c.url, server.Port()));

  // The body is irrelevant here. Only the request line's target is checked.
  Start(std::make_shared<TThreadEvent>(Context(), "{}", CallLogSettings{base, c.resource, 5}));
  ASSERT_TRUE(AllReleased());
  ASSERT_EQ(server.RequestCount(), 1u);
  // Going by the rows below, a fragment such as "#top" never reaches the receiver. Spaces,
  // non-ASCII bytes and '|' arrive percent-escaped even though the joined URL keeps them raw.
  EXPECT_EQ(server.Requests()[0].Target(), c.target);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlJoinTest,
    ::testing::Values(JoinCase{"http://{}", "calls", "http://{}/calls", "/calls"},
                      JoinCase{"{}", "calls", "http://{}/calls", "/calls"},
                      JoinCase{"{}/api", "", "http://{}/api", "/api"},
                      JoinCase{"http://{}/", "calls", "http://{}/calls", "/calls"},
                      JoinCase{"http://{}/api/", "/calls", "http://{}/api/calls", "/api/calls"},
                      JoinCase{"http://{}/api", "//calls", "http://{}/api/calls", "/api/calls"},
                      JoinCase{"http://{}//", "calls", "http://{}/calls", "/calls"},
                      JoinCase{" \thttp://{}/api  ", "", "http://{}/api", "/api"},
                      JoinCase{"http://{}/", "", "http://{}", "/"},
                      JoinCase{"http://{}/api", "?line=2", "http://{}/api?line=2", "/api?line=2"},
                      JoinCase{"http://{}/api/", "?line=2", "http://{}/api?line=2", "/api?line=2"},
                      JoinCase{"http://{}/api", "#top", "http://{}/api#top", "/api"},
                      JoinCase{"HTTP://{}/Mixed", "Calls", "HTTP://{}/Mixed/Calls", "/Mixed/Calls"},
                      // What a URL cannot carry is escaped on the way out.
                      JoinCase{"http://{}/api", "call log", "http://{}/api/call log",
                               "/api/call%20log"},
                      JoinCase{"http://{}", "?a=b c", "http://{}?a=b c", "/?a=b%20c"},
                      JoinCase{"http://{}/a%20b", "\xD8\xAA|x", "http://{}/a%20b/\xD8\xAA|x",
                               "/a%20b/%D8%AA%7Cx"}));

// Records what would have been sent instead of sending it.
class CapturingHttp : public platform::HttpClientFactory {
 public:
  // Counting clients lets a test prove that no client was ever made, not merely that nothing was
  // sent.
  std::unique_ptr<platform::HttpClient> Create() override {
    std::lock_guard lock(FMutex);
    ++FCreated;
    return std::make_unique<Client>(*this);
  }
  // Returns a copy taken under the lock, so the test can read while upload threads may still be
  // executing.
  std::vector<platform::HttpClientRequest> Requests() {
    std::lock_guard lock(FMutex);
    return FRequests;
  }
  int Created() {
    std::lock_guard lock(FMutex);
    return FCreated;
  }

 private:
  // Each client writes into its owner, so the owner must outlive every client it creates.
  class Client : public platform::HttpClient {
   public:
    explicit Client(CapturingHttp& owner) : FOwner(owner) {}
    platform::HttpClientResult Execute(const platform::HttpClientRequest& request,
                                       const std::function<bool()>&) override {
      std::lock_guard lock(FOwner.FMutex);
      FOwner.FRequests.push_back(request);
      // Answers at once with a fixed result carrying 200, so no network is touched and the thread
      // ends straight after.
      return platform::HttpClientResult{true, 200, false, {}};
    }

   private:
    CapturingHttp& FOwner;
  };

  // Guards FCreated and FRequests, which upload threads and the test thread both reach.
  std::mutex FMutex;
  int FCreated = 0;
  std::vector<platform::HttpClientRequest> FRequests;
};

struct TimeoutCase {
  std::optional<int32_t> stored;  // nullopt: `CallLogTimeout` missing
  int64_t seconds;                // connect and read time-out sent
};

class CallLogTimeoutTest : public UplinkTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(CallLogTimeoutTest, ReachesTheClientWithinItsBounds) {
  auto capture = std::make_shared<CapturingHttp>();
  FHttp = capture;
  // Port 9 is never dialled, because the capturing client only records the request.
  SetText("CallLogBaseURL", "http://127.0.0.1:9/");
  if (GetParam().stored) SetInteger("CallLogTimeout", *GetParam().stored);

  // As read at a device connection, and as handed over raw: both bounded.
  const int32_t read = FSettings.CallLogTimeout();
  // The raw value bypasses FSettings, falling back to kCallLogTimeoutDefault when nothing is
  // stored. Since it must give the same result as the read value, the thread itself bounds the
  // time-out, not just the settings reader.
  const int32_t raw = GetParam().stored.value_or(kCallLogTimeoutDefault);
  for (int32_t given : {read, raw})
    Start(std::make_shared<TThreadEvent>(Context(), "{}",
                                         CallLogSettings{FSettings.CallLogBaseURL(), "", given}));
  ASSERT_TRUE(AllReleased());

  const auto requests = capture->Requests();
  // Two threads, one per given value, so exactly two recorded requests.
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.connect_timeout, std::chrono::seconds(GetParam().seconds));
    EXPECT_EQ(request.read_timeout, std::chrono::seconds(GetParam().seconds));
  }
}

// By the rows, a missing value, 0 and -3 all become 5; 1 and 60 pass through; 61 and 300 are cut
// to 60. The accepted range is therefore 1 to 60.
INSTANTIATE_TEST_SUITE_P(Stored, CallLogTimeoutTest,
                         ::testing::Values(TimeoutCase{std::nullopt, 5}, TimeoutCase{0, 5},
                                           TimeoutCase{-3, 5}, TimeoutCase{1, 1},
                                           TimeoutCase{60, 60}, TimeoutCase{61, 60},
                                           TimeoutCase{300, 60}));

TEST_F(CallEventTest, ABlankBaseURLSendsNothing) {
  auto capture = std::make_shared<CapturingHttp>();
  FHttp = capture;
  Start(std::make_shared<TThreadEvent>(Context(), "{}", CallLogSettings{" \t ", "API", 5}));
  ASSERT_TRUE(AllReleased());
  // Zero clients shows that the blank base is rejected before any client is created, not merely
  // before sending.
  EXPECT_EQ(capture->Created(), 0);
  EXPECT_TRUE(capture->Requests().empty());
}

TEST_F(CallEventTest, AnErrorAnswerIsNotRetried) {
  // Every request gets a 500, so a retry would show up as a second request.
  RecordingHttpServer server([](auto&, size_t) { return ScriptedReply::Answer(500, "boom"); });
  Start(std::make_shared<TThreadEvent>(Context(), kRingEvent,
                                       CallLogSettings{server.BaseURL(), "", 5}));
  // Once the thread has ended nothing more can be sent.
  ASSERT_TRUE(AllReleased());
  EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(CallEventTest, FailedUploadsLoseTheirEventAndLeaveOthersAlone) {
  RecordingHttpServer silent([](auto&, size_t) { return ScriptedReply::NeverAnswer(); });
  RecordingHttpServer good;
  // A loopback port nobody listens on, so the connection is refused at once.
  const std::string refused = "http://127.0.0.1:" + std::to_string(fakes::UnusedLoopbackPort());

  // All four threads run side by side with one-second time-outs; the two failing ones must not
  // delay or drop the good ones.
  Start(std::make_shared<TThreadEvent>(Context(), "{\"to\":\"refused\"}",
                                       CallLogSettings{refused, "", 1}));
  Start(std::make_shared<TThreadEvent>(Context(), "{\"to\":\"silent\"}",
                                       CallLogSettings{silent.BaseURL(), "", 1}));
  Start(std::make_shared<TThreadEvent>(Context(), "{\"n\":1}",
                                       CallLogSettings{good.BaseURL(), "", 1}));
  Start(std::make_shared<TThreadEvent>(Context(), "{\"n\":2}",
                                       CallLogSettings{good.BaseURL(), "", 1}));

  // Every thread ends on its own: the silent receiver's upload gives up at
  // its time-out, nobody asked it to stop.
  ASSERT_TRUE(AllReleased());
  // The silent receiver saw the request once, with no retry after the time-out.
  EXPECT_EQ(silent.RequestCount(), 1u);
  // A multiset, because the two good threads finish in either order. Each body must still arrive
  // exactly once.
  std::multiset<std::string> bodies;
  for (const auto& r : good.Requests()) bodies.insert(r.body);
  EXPECT_EQ(bodies, (std::multiset<std::string>{"{\"n\":1}", "{\"n\":2}"}));
}

TEST_F(CallEventTest, AServiceStopCutsAnUploadInFlightShort) {
  RecordingHttpServer silent([](auto&, size_t) { return ScriptedReply::NeverAnswer(); });
  // A 60-second time-out: only the stop can end the thread within the
  // test's limit.
  Start(std::make_shared<TThreadEvent>(Context(), "{}", CallLogSettings{silent.BaseURL(), "", 60}));
  // Waiting for the request makes the stop hit a transfer already waiting for its answer, not one
  // still to start.
  ASSERT_TRUE(silent.WaitForRequests(1));
  // This flag is the only signal: the thread must notice it while its request waits, well before
  // the 60-second time-out.
  FState.ServiceStopping = true;
  EXPECT_TRUE(AllReleased(10s));
}

}  // namespace
}  // namespace zarvo::service
