// http_server_test.cpp - the server's own rules: malformed requests, the
// connection limit, deadlines for slow clients, closing after every
// answer, and failures of the handler.
#include "service/http/http_server.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <thread>

#include "service/http/http_exchange.h"
#include "tests/fakes/http_test_client.h"
#include "tests/fakes/wait_for.h"

namespace zarvo::service {
namespace {

using namespace std::chrono_literals;
namespace net = boost::asio;
using tcp = net::ip::tcp;

class OkHandler : public HttpHandler {
 public:
  std::atomic<int> calls{0};
  void Handle(const HttpRequest& request, HttpResponse& response) override {
    ++calls;
    if (request.target == "/fail") throw std::runtime_error("broken");
    response.SetHeader("Content-Type", "text/plain");
    response.body = "ok " + request.method + " " + request.target;
  }
};

class HttpServerTest : public ::testing::Test {
 protected:
  void Start(HttpServerLimits limits = {}) {
    FServer = std::make_unique<HttpServer>(FHandler, limits);
    FServer->SetPort(0);
    FServer->Activate();
    FPort = FServer->BoundPort();
  }
  void TearDown() override {
    if (FServer) FServer->Deactivate();
  }

  // An open connection that has sent nothing yet.
  std::unique_ptr<tcp::socket> Idle() {
    auto socket = std::make_unique<tcp::socket>(FIo);
    socket->connect({net::ip::make_address("127.0.0.1"), FPort});
    return socket;
  }

  // Retries a plain GET until it is served or `limit` has passed.
  bool ServedWithin(std::chrono::milliseconds limit) {
    return fakes::WaitFor([&] { return fakes::Fetch(FPort, "GET", "/").status == 200; }, limit);
  }

  net::io_context FIo;
  std::shared_ptr<OkHandler> FHandler = std::make_shared<OkHandler>();
  std::unique_ptr<HttpServer> FServer;
  uint16_t FPort = 0;
};

TEST_F(HttpServerTest, MalformedOrOversizedRequestsGetAClear4xxAnswerAndAreClosed) {
  HttpServerLimits limits;
  limits.max_header_bytes = 1024;
  limits.max_body_bytes = 1024;
  Start(limits);
  const struct {
    const char* what;
    std::string raw;
    int status;
  } cases[] = {
      {"not HTTP", "GARBAGE\r\n\r\n", 400},
      {"bad verb token", "G(T / HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"two spaces", "GET  / HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"bad version", "GET / HTTX/1.1\r\nHost: x\r\n\r\n", 400},
      {"header without colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", 400},
      {"bad length", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: ten\r\n\r\n", 400},
      {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
      {"long header", "GET / HTTP/1.1\r\nX-Big: " + std::string(4000, 'a') + "\r\n\r\n", 431},
      {"long target", "GET /" + std::string(4000, 'a') + " HTTP/1.1\r\n\r\n", 431},
      {"large body announced", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n",
       413},
      {"large chunked body",
       "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n800\r\n" +
           std::string(2048, 'b') + "\r\n0\r\n\r\n",
       413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool closed = false;
    const std::string answer = fakes::SendRaw(FPort, c.raw, &closed);
    EXPECT_EQ(fakes::RawStatus(answer), c.status) << answer;
    EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos);
    EXPECT_TRUE(closed);
  }
  EXPECT_EQ(FHandler->calls, 0);
  EXPECT_TRUE(ServedWithin(5s));  // and the server is none the worse
}

// The in-process exchange, the fuzz target's way in, answers every kind of
// request with the very bytes a connection writes.
TEST_F(HttpServerTest, TheInProcessExchangeAnswersAsAConnectionDoes) {
  HttpServerLimits limits;
  limits.max_header_bytes = 1024;
  limits.max_body_bytes = 1024;
  Start(limits);
  const std::string requests[] = {
      "GET /a HTTP/1.1\r\nHost: x\r\n\r\n",
      "HEAD /a HTTP/1.0\r\n\r\n",
      "GET /fail HTTP/1.1\r\n\r\n",
      "POST /b HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc",
      "GARBAGE\r\n\r\n",
      "GET / HTTP/1.1\r\nX-Big: " + std::string(4000, 'a') + "\r\n\r\n",
      "POST / HTTP/1.1\r\nContent-Length: 100000000\r\n\r\n",
  };
  for (const auto& raw : requests) {
    SCOPED_TRACE(raw.substr(0, 40));
    const std::string answer = ExchangeForTesting(*FHandler, raw, limits);
    EXPECT_NE(answer, "");
    EXPECT_EQ(answer, fakes::SendRaw(FPort, raw));
  }
  EXPECT_EQ(ExchangeForTesting(*FHandler, "", limits), "");
}

TEST_F(HttpServerTest, EveryAnswerClosesItsConnectionEvenWhenKeepAliveIsAsked) {
  Start();
  bool closed = false;
  const std::string answer = fakes::SendRaw(
      FPort, "GET /a HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\n\r\n", &closed);
  EXPECT_EQ(fakes::RawStatus(answer), 200);
  EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos);
  EXPECT_NE(answer.find("\r\n\r\nok GET /a"), std::string::npos);
  EXPECT_TRUE(closed);
}

TEST_F(HttpServerTest, AFailingHandlerBecomesA500Answer) {
  Start();
  const auto answer = fakes::Fetch(FPort, "GET", "/fail");
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.body.find("broken"), std::string::npos);  // internals stay inside
  EXPECT_EQ(fakes::Fetch(FPort, "GET", "/").status, 200);
}

TEST_F(HttpServerTest, PastTheConnectionLimitANewClientIsAnswered503AtOnce) {
  HttpServerLimits limits;
  limits.max_connections = 2;
  // One thread accepts in arrival order, so both idle clients are counted
  // before the third is looked at; with several, the third may be taken
  // first by a thread of its own.
  limits.threads = 1;
  Start(limits);
  auto first = Idle();
  auto second = Idle();
  // Both idle clients hold their places; the next one is turned away with
  // a retry hint instead of waiting behind them.
  bool closed = false;
  const std::string answer = fakes::SendRaw(FPort, "GET / HTTP/1.1\r\nHost: x\r\n\r\n", &closed);
  EXPECT_EQ(fakes::RawStatus(answer), 503) << answer;
  EXPECT_NE(answer.find("Retry-After: 1\r\n"), std::string::npos);
  EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos);
  EXPECT_TRUE(closed);
  EXPECT_EQ(FHandler->calls, 0);

  first->close();
  second->close();
  EXPECT_TRUE(ServedWithin(5s));
}

TEST_F(HttpServerTest, SlowAndSilentClientsAreCutOffAtTheDeadline) {
  HttpServerLimits limits;
  limits.max_connections = 2;
  limits.request_timeout = 300ms;
  Start(limits);
  auto silent = Idle();
  auto slow = Idle();
  // The slow client sends a byte every 50 ms, which must not extend its
  // deadline; both are closed by the server, whose places are then free.
  const std::string request = "GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(1000, 'z');
  bool slow_cut = false;
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  for (size_t i = 0; i < request.size() && std::chrono::steady_clock::now() < give_up; ++i) {
    boost::system::error_code ec;
    net::write(*slow, net::buffer(&request[i], 1), ec);
    if (ec) {
      slow_cut = true;
      break;
    }
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(slow_cut);
  char byte;
  boost::system::error_code ec;
  silent->read_some(net::buffer(&byte, 1), ec);  // returns when the server closes
  EXPECT_EQ(ec, net::error::eof);
  EXPECT_TRUE(ServedWithin(5s));
  EXPECT_EQ(FHandler->calls, 1);
}

class HttpServerAcceptTest : public HttpServerTest, public ::testing::WithParamInterface<bool> {};

// With a listening handle per thread, and with one thread accepting for all
// and handing connections on.
TEST_P(HttpServerAcceptTest, ManyClientsAtOnceAreAllAnswered) {
  HttpServerLimits limits;
  limits.threads = 3;
  limits.share_listening_sockets = GetParam();
  Start(limits);
  std::atomic<int> served{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 8; ++t) {
    clients.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        const auto answer = fakes::Fetch(FPort, "GET", "/c" + std::to_string(t));
        if (answer.status == 200 && answer.body == "ok GET /c" + std::to_string(t)) ++served;
      }
    });
  }
  for (auto& c : clients) c.join();
  EXPECT_EQ(served, 400);
  EXPECT_EQ(FHandler->calls, 400);
}

INSTANTIATE_TEST_SUITE_P(SharedAndHandedOn, HttpServerAcceptTest, ::testing::Bool());

TEST_F(HttpServerTest, DeactivationDropsOpenConnectionsAndThePortCanBeBoundAgain) {
  Start();
  auto idle = Idle();
  FServer->Deactivate();
  EXPECT_FALSE(FServer->Active());
  char byte;
  boost::system::error_code ec;
  idle->read_some(net::buffer(&byte, 1), ec);
  EXPECT_TRUE(ec == net::error::eof || ec == net::error::connection_reset) << ec.message();
  const uint16_t port = FPort;
  FServer->SetPort(port);
  FServer->Activate();
  EXPECT_EQ(FServer->BoundPort(), port);
  EXPECT_TRUE(ServedWithin(5s));
}

}  // namespace
}  // namespace zarvo::service
