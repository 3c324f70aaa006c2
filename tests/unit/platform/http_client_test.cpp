// http_client_test.cpp - the libcurl client against a real receiver on
// 127.0.0.1: what goes on the wire, what counts as an answer, and how a
// transfer is cut short.
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/fakes/environment.h"
#include "tests/fakes/loopback.h"
#include "tests/fakes/recording_http_server.h"

namespace zarvo::platform {
namespace {

using namespace std::chrono_literals;
using fakes::RecordingHttpServer;
using fakes::ScriptedReply;

const std::function<bool()> kNeverAbort = [] { return false; };

class HttpClientTest : public ::testing::Test {
 protected:
  std::unique_ptr<HttpClient> FClient = SystemHttpClientFactory()->Create();
};

// Points every proxy variable at `proxy` for the life of the object.
class ProxyEnvironment {
 public:
  explicit ProxyEnvironment(const std::string& proxy) {
    for (const char* name : fakes::kProxyVariables) fakes::SetEnvironment(name, proxy);
    for (const char* name : fakes::kNoProxyVariables) fakes::UnsetEnvironment(name);
  }
  ~ProxyEnvironment() {
    for (const char* name : fakes::kProxyVariables) fakes::UnsetEnvironment(name);
  }
};

TEST_F(HttpClientTest, ProxyVariablesOfTheEnvironmentHaveNoEffect) {
  // A proxy that refuses every connection: a request that obeyed it would
  // never reach the receiver.
  const ProxyEnvironment dead_proxy("http://127.0.0.1:" +
                                    std::to_string(fakes::UnusedLoopbackPort()));
  RecordingHttpServer server;
  HttpClientRequest request;
  request.method = "POST";
  request.url = server.BaseURL() + "/calllog";
  request.body = "{}";
  const auto result = FClient->Execute(request, kNeverAbort);

  ASSERT_TRUE(result.answered) << result.error;
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].request_line, "POST /calllog HTTP/1.1");
}

TEST_F(HttpClientTest, BasicCredentialsAndAGetWithoutBody) {
  RecordingHttpServer server;
  HttpClientRequest request;
  request.url = server.BaseURL() + "/login";
  request.basic_auth = HttpBasicCredentials{"SER-1", "p:ss word"};
  const auto result = FClient->Execute(request, kNeverAbort);

  ASSERT_TRUE(result.answered) << result.error;
  EXPECT_EQ(result.status, 200);
  const auto sent = server.Requests().at(0);
  EXPECT_EQ(sent.request_line, "GET /login HTTP/1.1");
  // base64("SER-1:p:ss word")
  EXPECT_EQ(sent.Header("Authorization"), "Basic U0VSLTE6cDpzcyB3b3Jk");
  EXPECT_FALSE(sent.Header("Content-Length"));
  EXPECT_FALSE(sent.Header("Content-Type"));
  EXPECT_FALSE(sent.Header("User-Agent"));
  EXPECT_EQ(sent.body, "");
}

TEST_F(HttpClientTest, ABigBodyGoesWholeAndWithoutExpectContinue) {
  // The receiver never answers "100 Continue"; a client waiting for it
  // would stall before the body.
  RecordingHttpServer server;
  HttpClientRequest request;
  request.method = "POST";
  request.url = server.BaseURL() + "/big";
  request.body = std::string(2 * 1024 * 1024 + 7, 'b');
  const auto result = FClient->Execute(request, kNeverAbort);

  ASSERT_TRUE(result.answered) << result.error;
  const auto sent = server.Requests().at(0);
  EXPECT_FALSE(sent.Header("Expect"));
  EXPECT_EQ(sent.body, *request.body);
}

TEST_F(HttpClientTest, AnyStatusIsAnAnswer) {
  for (int status : {200, 401, 404, 500}) {
    SCOPED_TRACE(status);
    RecordingHttpServer server([status](auto&, size_t) { return ScriptedReply::Answer(status); });
    HttpClientRequest request;
    request.url = server.BaseURL();
    const auto result = FClient->Execute(request, kNeverAbort);
    EXPECT_TRUE(result.answered) << result.error;
    EXPECT_EQ(result.status, status);
    EXPECT_EQ(server.RequestCount(), 1u);
  }
}

TEST_F(HttpClientTest, ABodyThatNeverEndsIsNotWaitedFor) {
  RecordingHttpServer server([](auto&, size_t) { return ScriptedReply::EndlessBody(); });
  HttpClientRequest request;
  request.url = server.BaseURL();
  const auto result = FClient->Execute(request, kNeverAbort);
  EXPECT_TRUE(result.answered) << result.error;
  EXPECT_EQ(result.status, 200);
}

struct NoAnswerCase {
  const char* label;
  std::function<ScriptedReply()> reply;  // empty: nothing listens
};

class HttpClientNoAnswerTest : public HttpClientTest,
                               public ::testing::WithParamInterface<NoAnswerCase> {};

TEST_P(HttpClientNoAnswerTest, IsAFailureAfterTheTimeOut) {
  std::unique_ptr<RecordingHttpServer> server;
  std::string url = "http://127.0.0.1:" + std::to_string(fakes::UnusedLoopbackPort()) + "/";
  if (GetParam().reply) {
    auto reply = GetParam().reply;
    server = std::make_unique<RecordingHttpServer>([reply](auto&, size_t) { return reply(); });
    url = server->BaseURL() + "/";
  }
  HttpClientRequest request;
  request.method = "POST";
  request.url = url;
  request.body = "{}";
  request.connect_timeout = 1s;
  request.read_timeout = 1s;
  const auto result = FClient->Execute(request, kNeverAbort);
  EXPECT_FALSE(result.answered);
  EXPECT_FALSE(result.aborted);
  EXPECT_FALSE(result.error.empty());
  if (server) {
    EXPECT_EQ(server->RequestCount(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, HttpClientNoAnswerTest,
    ::testing::Values(NoAnswerCase{"Refused", {}},
                      NoAnswerCase{"ClosedWithoutAnswer", [] { return ScriptedReply::Close(); }},
                      NoAnswerCase{"Garbage", [] { return ScriptedReply::Raw("garbage\r\n\r\n"); }},
                      NoAnswerCase{"Silent", [] { return ScriptedReply::NeverAnswer(); }},
                      NoAnswerCase{"BodyThatStalls",
                                   [] {
                                     return ScriptedReply::Raw(
                                         "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
                                   }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(HttpClientTest, AnAbortCutsASilentTransferShort) {
  RecordingHttpServer server([](auto&, size_t) { return ScriptedReply::NeverAnswer(); });
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    server.WaitForRequests(1);
    stop = true;
  });
  HttpClientRequest request;
  request.method = "POST";
  request.url = server.BaseURL();
  request.body = "{}";
  // Far longer than the test may take: only the abort can end it.
  request.connect_timeout = 300s;
  request.read_timeout = 300s;
  const auto result = FClient->Execute(request, [&] { return stop.load(); });
  stopper.join();
  EXPECT_TRUE(result.aborted);
  EXPECT_FALSE(result.answered);
}

TEST_F(HttpClientTest, SpeaksOnlyHttpAndHttps) {
  RecordingHttpServer server;
  for (std::string url : {"ftp://127.0.0.1:" + std::to_string(server.Port()) + "/x",
                          std::string("file:///etc/hostname")}) {
    SCOPED_TRACE(url);
    HttpClientRequest request;
    request.url = url;
    const auto result = FClient->Execute(request, kNeverAbort);
    EXPECT_FALSE(result.answered);
  }
  EXPECT_EQ(server.RequestCount(), 0u);
}

}  // namespace
}  // namespace zarvo::platform
