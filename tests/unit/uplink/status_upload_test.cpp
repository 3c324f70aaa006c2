// status_upload_test.cpp - `TThreadStatus`: the upload loop, the login
// gate with its retries and trace lines, and the credentials each request
// carries.
#include <gtest/gtest.h>

#include "platform/password_protection.h"
#include "service/uplink/thread_status.h"
#include "tests/unit/uplink/uplink_fixture.h"

namespace zarvo::service {
namespace {

constexpr char kSerial[] = "SER123";

class StatusUploadTest : public UplinkTest {
 protected:
  std::weak_ptr<TThreadStatus> StartStatus(const std::string& base_url) {
    return Start(std::make_shared<TThreadStatus>(Context(), base_url, kSerial));
  }
  void ExpectUploadHeaders(const RecordedRequest& r) {
    EXPECT_EQ(r.Method(), "POST");
    EXPECT_EQ(r.Header("Accept"), "application/json, text/plain; q=0.9, text/html;q=0.8,");
    EXPECT_EQ(r.Header("Accept-Charset"), "utf-8, *;q=0.8");
    EXPECT_EQ(r.Header("User-Agent"), "OrvelleTamsk/1.0");
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
  }
};

TEST_F(StatusUploadTest, WithoutLoginUploadsThePublishedTextEveryInterval) {
  FState.Publish("{\"Service\":\"first\"}", "");
  // The device monitor publishes anew while the first upload is answered.
  RecordingHttpServer server([this](auto&, size_t index) {
    if (index == 0) FState.Publish("{\"Service\":\"second\"}", "");
    return ScriptedReply::Answer(200);
  });
  SetInteger("StatusInterval", 7);
  SetText("StatusResource", " api/status ");

  // The base URL is used as stored, the resource trimmed and upper case.
  StartStatus(server.BaseURL() + "/lower");
  ASSERT_TRUE(server.WaitForRequests(3));
  StopAll();

  const auto requests = server.Requests();
  EXPECT_EQ(requests[0].body, "{\"Service\":\"first\"}");
  EXPECT_EQ(requests[1].body, "{\"Service\":\"second\"}");
  for (const auto& r : requests) {
    EXPECT_EQ(r.Target(), "/lower/API/STATUS");
    ExpectUploadHeaders(r);
    // No credentials configured: no Authorization header at all.
    EXPECT_FALSE(r.Header("Authorization"));
  }
  const auto sleeps = SleepCounts();
  ASSERT_GE(sleeps.size(), 2u);
  for (int64_t ms : sleeps) EXPECT_EQ(ms, 7000);
}

struct IntervalCase {
  std::optional<int32_t> stored;
  int64_t wait_ms;
};

class StatusIntervalTest : public StatusUploadTest,
                           public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(StatusIntervalTest, CountsBelowOneAsOneSecond) {
  RecordingHttpServer server;
  if (GetParam().stored) SetInteger("StatusInterval", *GetParam().stored);
  StartStatus(server.BaseURL());
  ASSERT_TRUE(server.WaitForRequests(2));
  StopAll();
  const auto sleeps = SleepCounts();
  ASSERT_FALSE(sleeps.empty());
  for (int64_t ms : sleeps) EXPECT_EQ(ms, GetParam().wait_ms);
}

INSTANTIATE_TEST_SUITE_P(Stored, StatusIntervalTest,
                         ::testing::Values(IntervalCase{std::nullopt, 1000}, IntervalCase{0, 1000},
                                           IntervalCase{-4, 1000}, IntervalCase{3, 3000}));

TEST_F(StatusUploadTest, AGetLoginsCredentialsTravelWithEveryUpload) {
  RecordingHttpServer server;
  FState.Publish("{\"S\":1}", "");
  SetText("StatusLoginBaseURL", server.BaseURL());
  SetText("StatusLoginResource", "login");
  Set("StatusLoginPassword", platform::MakeBinaryValue(platform::ProtectPassword("s3cret:pw")));
  // Configured credentials give way to the login's.
  SetText("StatusAuthUserName", "api-user");
  SetText("StatusAuthPassword", "api-pass");

  StartStatus(server.BaseURL());
  ASSERT_TRUE(server.WaitForRequests(3));
  StopAll();

  const auto requests = server.Requests();
  const RecordedRequest& login = requests[0];
  EXPECT_EQ(login.request_line, "GET /LOGIN HTTP/1.1");
  EXPECT_EQ(login.Header("Authorization"), "Basic U0VSMTIzOnMzY3JldDpwdw==");  // SER123:s3cret:pw
  // The login client sends libcurl's defaults and no body.
  EXPECT_EQ(login.Header("Accept"), "*/*");
  EXPECT_FALSE(login.Header("User-Agent"));
  EXPECT_FALSE(login.Header("Content-Type"));
  EXPECT_FALSE(login.Header("Content-Length"));
  for (size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].Target(), "/");
    ExpectUploadHeaders(requests[i]);
    EXPECT_EQ(requests[i].Header("Authorization"), "Basic U0VSMTIzOnMzY3JldDpwdw==");
    EXPECT_EQ(requests[i].body, "{\"S\":1}");
  }
  const std::string log = LogText();
  EXPECT_EQ(log, "Service StatusLogin Status = 200 Line 1724 : 10:30:00\r\n");
}

TEST_F(StatusUploadTest, APostLoginSendsTheCompactBodyAndTheConfiguredCredentials) {
  RecordingHttpServer server;
  SetText("StatusLoginBaseURL", server.BaseURL());
  SetText("StatusLoginResource", "/auth/");
  SetText("StatusLoginMethod", " post ");
  SetText("StatusLoginPassword", "p\xC3\xA9\"w/");
  SetText("StatusAuthUserName", "api-user");
  Set("StatusAuthPassword", platform::MakeBinaryValue(platform::ProtectPassword("api-pass")));

  Start(std::make_shared<TThreadStatus>(Context(), server.BaseURL(), "SER/1"));
  ASSERT_TRUE(server.WaitForRequests(2));
  StopAll();

  const auto requests = server.Requests();
  const RecordedRequest& login = requests[0];
  EXPECT_EQ(login.request_line, "POST /AUTH/ HTTP/1.1");
  EXPECT_EQ(login.Header("Content-Type"), "application/json");
  EXPECT_EQ(login.body, "{\"username\":\"SER\\/1\",\"password\":\"p\\u00E9\\\"w\\/\"}");
  EXPECT_EQ(login.Header("Authorization"), "Basic YXBpLXVzZXI6YXBpLXBhc3M=");  // api-user:api-pass
  EXPECT_EQ(requests[1].Header("Authorization"), "Basic YXBpLXVzZXI6YXBpLXBhc3M=");
  EXPECT_EQ(LogText().find("api-pass"), std::string::npos);
}

struct MethodCase {
  std::optional<std::string> stored;
  const char* method;
};

class StatusLoginMethodTest : public StatusUploadTest,
                              public ::testing::WithParamInterface<MethodCase> {};

TEST_P(StatusLoginMethodTest, IsPostOrElseGet) {
  RecordingHttpServer server;
  SetText("StatusLoginBaseURL", server.BaseURL());
  if (GetParam().stored) SetText("StatusLoginMethod", *GetParam().stored);
  StartStatus(server.BaseURL());
  ASSERT_TRUE(server.WaitForRequests(1));
  StopAll();
  EXPECT_EQ(server.Requests()[0].Method(), GetParam().method);
}

INSTANTIATE_TEST_SUITE_P(Stored, StatusLoginMethodTest,
                         ::testing::Values(MethodCase{" post ", "POST"}, MethodCase{"Post", "POST"},
                                           MethodCase{"Get", "GET"}, MethodCase{"PUT", "GET"},
                                           MethodCase{"", "GET"}, MethodCase{std::nullopt, "GET"}));

TEST_F(StatusUploadTest, ARefusedLoginIsRetriedEveryTenSecondsAndNeverUploads) {
  // Three refusals, then a fourth attempt that hangs until the stop.
  RecordingHttpServer server([](auto&, size_t index) {
    return index < 3 ? ScriptedReply::Answer(401, "no") : ScriptedReply::NeverAnswer();
  });
  SetText("StatusLoginBaseURL", server.BaseURL() + "/login");
  SetText("StatusLoginPassword", "secret-pw");

  StartStatus(server.BaseURL());
  ASSERT_TRUE(server.WaitForRequests(4));
  StopAll();

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  for (const auto& r : requests) EXPECT_EQ(r.request_line, "GET /LOGIN HTTP/1.1");
  // After each refusal 5 s, and 5 s more before the next attempt.
  EXPECT_EQ(SleepCounts(), (std::vector<int64_t>{5000, 5000, 5000, 5000, 5000, 5000}));
  EXPECT_EQ(LogText(),
            "Service StatusLogin Status = 401 Line 1724 : 10:30:00\r\n"
            "Service StatusLogin Status = 401 Line 1724 : 10:30:10\r\n"
            "Service StatusLogin Status = 401 Line 1724 : 10:30:20\r\n");
}

TEST_F(StatusUploadTest, ALoginWithoutAnswerIsRetriedFiveSecondsLaterWithoutATraceLine) {
  RecordingHttpServer server([](auto&, size_t index) {
    return index == 0 ? ScriptedReply::Close() : ScriptedReply::Answer(200);
  });
  SetText("StatusLoginBaseURL", server.BaseURL() + "/login");
  SetInteger("StatusInterval", 2);

  StartStatus(server.BaseURL() + "/status");
  // The second upload shows the wait after the first was made.
  ASSERT_TRUE(server.WaitForRequests(4));
  StopAll();

  const auto requests = server.Requests();
  EXPECT_EQ(requests[0].Target(), "/LOGIN");
  EXPECT_EQ(requests[1].Target(), "/LOGIN");
  EXPECT_EQ(requests[2].Target(), "/status");
  const auto sleeps = SleepCounts();
  ASSERT_GE(sleeps.size(), 2u);
  EXPECT_EQ(sleeps[0], 5000);
  EXPECT_EQ(sleeps[1], 2000);
  EXPECT_EQ(LogText(), "Service StatusLogin Status = 200 Line 1724 : 10:30:05\r\n");
}

TEST_F(StatusUploadTest, AStopBeforeTheLoginIsAnsweredEndsWithoutUpload) {
  RecordingHttpServer server([](auto&, size_t) { return ScriptedReply::NeverAnswer(); });
  SetText("StatusLoginBaseURL", server.BaseURL());
  auto thread = StartStatus(server.BaseURL());
  ASSERT_TRUE(server.WaitForRequests(1));
  thread.lock()->Terminate();
  ASSERT_TRUE(AllReleased());
  EXPECT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(LogText(), "");
}

}  // namespace
}  // namespace zarvo::service
