// rest_api_test.cpp - the REST layer's wire behaviour on a real server:
// the verb table, the envelopes, sessions and their expiry, the CORS
// headers, and which paths the REST layer takes.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <boost/asio.hpp>
#include <regex>
#include <stdexcept>

#include "tests/unit/web/web_fixture.h"

namespace zarvo::service {
namespace {

using namespace std::chrono_literals;
using fakes::kHistoryPath;
using fakes::kStatusPath;
using fakes::TestAnswer;

constexpr char kSessionExpiredBody[] =
    "{\"SessionExpired\":\"The specified session has expired due to inactivity or was an "
    "invalid Session ID\"}";

// Element 0 of "result", after checking the envelope holds exactly that.
std::string ResultText(const TestAnswer& answer) {
  rapidjson::Document doc;
  doc.Parse(answer.body.c_str());
  EXPECT_FALSE(doc.HasParseError()) << answer.body;
  if (doc.HasParseError() || !doc.IsObject()) return "<not an object>";
  EXPECT_EQ(doc.MemberCount(), 1u) << answer.body;
  const auto result = doc.FindMember("result");
  if (result == doc.MemberEnd() || !result->value.IsArray() || result->value.Size() != 1 ||
      !result->value[0].IsString())
    return "<no result array of one string>";
  return std::string(result->value[0].GetString(), result->value[0].GetStringLength());
}

// The "error" member's text; fails the test unless it is the only member.
std::string ErrorText(const TestAnswer& answer) {
  rapidjson::Document doc;
  doc.Parse(answer.body.c_str());
  if (doc.HasParseError() || !doc.IsObject() || doc.MemberCount() != 1 || !doc.HasMember("error") ||
      !doc["error"].IsString()) {
    ADD_FAILURE() << "not an error answer: " << answer.body;
    return {};
  }
  return doc["error"].GetString();
}

// The session named by an answer's Pragma header, after checking its form.
std::string SessionOf(const TestAnswer& answer, int expected_ms_left = 1500) {
  static const std::regex form("dssession=([0-9A-F]{32}),dssessionexpires=([0-9]+)");
  std::smatch match;
  const std::string pragma = answer.Header("Pragma");
  if (!std::regex_match(pragma, match, form)) {
    ADD_FAILURE() << "Pragma: " << pragma;
    return {};
  }
  EXPECT_EQ(std::stoi(match[2]), expected_ms_left);
  return match[1];
}

class RestApiTest : public fakes::WebFixture {
 protected:
  void SetUp() override {
    WebFixture::SetUp();
    FState.Publish("status-text", "history-text");
  }
};

struct VerbCase {
  const char* method;
  const char* path;
  int status;
  const char* looked_up;  // the method name an error answer names
};

TEST_F(RestApiTest, EachVerbMapsToItsMethodOrIsNotSupported) {
  const VerbCase cases[] = {
      {"GET", kStatusPath, 200, nullptr},
      {"GET", kHistoryPath, 200, nullptr},
      {"POST", kStatusPath, 500, "updateGetStatus"},
      {"POST", kHistoryPath, 500, "updateGetCallHistory"},
      {"PUT", kStatusPath, 500, "acceptGetStatus"},
      {"PUT", kHistoryPath, 500, "acceptGetCallHistory"},
      {"DELETE", kStatusPath, 500, "cancelGetStatus"},
      {"DELETE", kHistoryPath, 500, "cancelGetCallHistory"},
      {"OPTIONS", kStatusPath, 501, nullptr},
      {"OPTIONS", kHistoryPath, 501, nullptr},
      {"PROPFIND", kStatusPath, 501, nullptr},
      {"PATCH", kHistoryPath, 501, nullptr},
      {"get", kStatusPath, 501, nullptr},  // verbs are case-sensitive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    const TestAnswer answer = fakes::Fetch(FPort, c.method, c.path);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.Header("Connection"), "close");
    if (c.status == 200) {
      EXPECT_EQ(answer.Header("Content-Type"), "application/json");
      EXPECT_EQ(ResultText(answer),
                std::string(c.path) == kStatusPath ? "status-text" : "history-text");
      SessionOf(answer);
    } else if (c.status == 500) {
      EXPECT_EQ(answer.Header("Content-Type"), "application/json");
      EXPECT_NE(ErrorText(answer).find(c.looked_up), std::string::npos) << answer.body;
      SessionOf(answer);  // the call ran inside a session all the same
    } else {
      EXPECT_EQ(answer.body, std::string("Command ") + c.method +
                                 " in request is not supported. Accepted commands are: GET, "
                                 "POST, PUT and DELETE");
      EXPECT_FALSE(answer.HasHeader("Pragma"));
    }
  }
}

TEST_F(RestApiTest, TheTextsArriveIntactThroughTheEnvelope) {
  const std::string status =
      R"({"Line1":{"Number":"say \"hi\"","Date":"15\/12\/2026","Path":"C:\\dir\\"}})"
      "\t\x01 caf\xC3\xA9 \xF0\x9F\x93\x9E";
  FState.Publish(status, "");
  const TestAnswer answer = Get(kStatusPath);
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(ResultText(answer), status);
  // The compact form: no raw control or non-ASCII bytes, "/" escaped.
  for (unsigned char c : answer.body) EXPECT_TRUE(c >= 0x20 && c < 0x80) << int(c);
  std::string unescaped = answer.body;
  for (size_t at; (at = unescaped.find("\\/")) != std::string::npos;) unescaped.erase(at, 2);
  EXPECT_EQ(unescaped.find('/'), std::string::npos) << answer.body;
}

TEST_F(RestApiTest, EveryAnswerCarriesTheTextPublishedLast) {
  const std::vector<std::pair<std::string, std::string>> publications = {
      {"{\"n\":1}", "{}"}, {"{\"n\":2}", "{}"}, {"{\"n\":1}", ""},
      {"", "{\"n\":1}"},   {"{}", "{}"},        {"initializing.", "{\"n\":2}"},
  };
  for (const auto& [status, history] : publications) {
    FState.Publish(status, history);
    // Several requests each, so every server thread answers some.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(ResultText(Get(kStatusPath)), status);
      EXPECT_EQ(ResultText(Get(kHistoryPath)), history);
    }
  }
}

TEST_F(RestApiTest, AnEmptyCallHistoryIsAResultOfOneEmptyString) {
  FState.Publish("{}", "");
  const TestAnswer answer = Get(kHistoryPath);
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, R"({"result":[""]})");
}

TEST_F(RestApiTest, TheCorsHeadersAreOnEveryKindOfAnswer) {
  struct Case {
    const char* what;
    const char* method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    int status;
  };
  const Case cases[] = {
      {"success", "GET", kStatusPath, {}, 200},
      {"expired session", "GET", kStatusPath, {{"Pragma", "dssession=UNKNOWN"}}, 403},
      {"no such method", "POST", kStatusPath, {}, 500},
      {"unknown verb", "OPTIONS", kStatusPath, {}, 501},
      {"page", "GET", "/", {}, 200},
      {"page by POST", "POST", "/any/path", {}, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TestAnswer answer = fakes::Fetch(FPort, c.method, c.target, c.headers);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.Header("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(answer.Header("Access-Control-Allow-Methods"), "GET, POST, PUT, DELETE, OPTIONS");
    EXPECT_EQ(answer.Header("Access-Control-Allow-Headers"),
              "Content-Type, Access-Control-Allow-Headers, Authorization, X-Requested-With");
    EXPECT_EQ(answer.Header("Connection"), "close");
  }
}

bool HasCorsHeaders(const std::string& raw_answer) {
  for (const char* line :
       {"\r\nAccess-Control-Allow-Origin: *\r\n",
        "\r\nAccess-Control-Allow-Methods: GET, POST, PUT, DELETE, OPTIONS\r\n",
        "\r\nAccess-Control-Allow-Headers: Content-Type, Access-Control-Allow-Headers, "
        "Authorization, X-Requested-With\r\n"})
    if (raw_answer.find(line) == std::string::npos) return false;
  return true;
}

// A server of its own for the web interface, bound to a free loopback port.
std::unique_ptr<service::HttpServer> Serve(std::shared_ptr<service::WebRequestLayer> web,
                                           service::HttpServerLimits limits = {}) {
  auto server = std::make_unique<service::HttpServer>(std::move(web), limits);
  server->SetPort(0);
  server->Activate();
  return server;
}

// A request layer whose every request fails: the server answers 500 itself,
// with the layer's headers for every answer.
class FailingRequestLayer : public service::WebRequestLayer {
 public:
  using WebRequestLayer::WebRequestLayer;
  void Handle(const HttpRequest&, HttpResponse&) override {
    throw std::runtime_error("the request failed");
  }
};

// The answers the server makes without the web module carry the headers too.
TEST_F(RestApiTest, TheServersOwnAnswersCarryTheCorsHeadersToo) {
  service::HttpServerLimits small;
  small.max_header_bytes = 1024;
  small.max_body_bytes = 1024;
  const auto limited = Serve(FWeb, small);
  service::HttpServerLimits one_client;
  one_client.max_connections = 1;
  one_client.threads = 1;  // accepts in arrival order: the idle client is counted first
  const auto busy = Serve(FWeb, one_client);
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket idle(io);  // takes the busy server's one place
  idle.connect({boost::asio::ip::make_address("127.0.0.1"), busy->BoundPort()});
  const auto failing = Serve(std::make_shared<FailingRequestLayer>(FState, FClock));

  constexpr char kGet[] = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
  const struct {
    const char* what;
    uint16_t port;
    std::string raw;
    int status;
  } cases[] = {
      {"malformed", limited->BoundPort(), "GARBAGE\r\n\r\n", 400},
      {"header too large", limited->BoundPort(),
       "GET / HTTP/1.1\r\nX-Big: " + std::string(4000, 'a') + "\r\n\r\n", 431},
      {"body too large", limited->BoundPort(),
       "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n", 413},
      {"overload", busy->BoundPort(), kGet, 503},
      {"failing handler", failing->BoundPort(), kGet, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answer = fakes::SendRaw(c.port, c.raw);
    EXPECT_EQ(fakes::RawStatus(answer), c.status) << answer;
    EXPECT_TRUE(HasCorsHeaders(answer)) << answer;
  }
}

TEST_F(RestApiTest, ANamedSessionIsKeptAliveByItsRequestsAndExpiresAfterThem) {
  const std::string session = SessionOf(Get(kStatusPath));
  ASSERT_FALSE(session.empty());

  // Each way of naming the session, each within 1500 ms of the last request.
  const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
      namings = {
          {kStatusPath, {{"Pragma", "dssession=" + session}}},
          {std::string(kStatusPath) + "?SESSIONID=" + session, {}},
          {std::string(kHistoryPath) + "?x=1&sid=" + session, {}},
          {kStatusPath, {{"Pragma", "no-cache, dssession=" + session + ",dssessionexpires=9"}}},
      };
  for (const auto& [target, headers] : namings) {
    SCOPED_TRACE(target);
    FClock->Advance(1499ms);
    const TestAnswer answer = Get(target, headers);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(SessionOf(answer), session);
  }

  FClock->Advance(1500ms);
  const TestAnswer expired = Get(kStatusPath, {{"Pragma", "dssession=" + session}});
  EXPECT_EQ(expired.status, 403);
  EXPECT_EQ(expired.reason, "Session has expired");
  EXPECT_EQ(expired.Header("Content-Type"), "application/json");
  EXPECT_EQ(expired.body, kSessionExpiredBody);
  EXPECT_FALSE(expired.HasHeader("Pragma"));
}

TEST_F(RestApiTest, ARequestWithoutASessionOpensANewOneEachTime) {
  const std::string first = SessionOf(Get(kStatusPath));
  const std::string second = SessionOf(Get(kStatusPath));
  EXPECT_NE(first, second);
  // An empty name names no session.
  EXPECT_EQ(Get(std::string(kStatusPath) + "?sid=").status, 200);
  EXPECT_EQ(Get(std::string(kStatusPath) + "?SESSIONID=" + "0000").status, 403);
}

TEST_F(RestApiTest, EndingAllSessionsExpiresThemAtOnce) {
  const std::string session = SessionOf(Get(kStatusPath));
  FWeb->EndAllSessions();
  EXPECT_EQ(Get(kStatusPath, {{"Pragma", "dssession=" + session}}).status, 403);
}

TEST_F(RestApiTest, PathsUnderThePrefixThatNameNoMethodOfCallerIDAreErrors) {
  const char* paths[] = {
      "/Orvelle/Tamsk/Other/GetStatus",       // another class
      "/Orvelle/Tamsk/CallerID/GetNothing",   // no such method
      "/Orvelle/Tamsk/CallerID/",             // no method
      "/Orvelle/Tamsk/",                      // neither
      "/Orvelle/Tamsk/CallerID/GetStatus/1",  // a parameter
      "/Orvelle/Other/CallerID/GetStatus",    // another context
      "/Orvelle",
      "/OrvelleSomething",
      "/orVELLE/../index.html",
      "/Orvelle/Tamsk/CallerID/Get%53tatus",
  };
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    const TestAnswer answer = Get(path);
    EXPECT_EQ(answer.status, 500);
    EXPECT_FALSE(ErrorText(answer).empty());
  }
}

TEST_F(RestApiTest, ThePrefixAndTheNamesAreMatchedWithoutRegardToCase) {
  for (const char* path : {"/ORVELLE/TAMSK/CallerID/GetStatus", "/orvelle/tamsk/callerid/getstatus",
                           "http://127.0.0.1/Orvelle/Tamsk/CallerID/GetStatus?x=1"}) {
    SCOPED_TRACE(path);
    const TestAnswer answer = Get(path);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(ResultText(answer), "status-text");
  }
}

}  // namespace
}  // namespace zarvo::service
