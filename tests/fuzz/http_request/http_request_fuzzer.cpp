// http_request_fuzzer.cpp - libFuzzer target: the local web interface's request path.
//
// The input is what a client sends before closing its side. It goes
// through the server's reading (with its size limits) and the web layer,
// REST dispatcher, sessions and page included, in-process. The answer must
// be one well-formed HTTP/1.x answer that closes the connection; a crash,
// a sanitizer report or a broken answer aborts.
#include <boost/beast/http.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "service/host/host_state.h"
#include "service/http/http_exchange.h"
#include "service/web/web_module.h"
#include "tests/fakes/fake_clock.h"

namespace {

namespace http = boost::beast::http;

void Require(bool condition, const char* what, const std::string& answer) {
  if (condition) return;
  std::fprintf(stderr, "http_request_fuzzer: %s\n%s\n", what, answer.c_str());
  std::abort();
}

struct Service {
  std::shared_ptr<zarvo::fakes::FakeClock> clock = std::make_shared<zarvo::fakes::FakeClock>();
  zarvo::service::HostState state;
  zarvo::service::WebRequestLayer web{state, clock};
  // Small limits, so the fuzzer reaches them with short inputs.
  zarvo::service::HttpServerLimits limits;

  Service() {
    state.ServicePort = 13647;
    state.LocalIPAddress = "192.168.1.10";
    state.Publish(R"({"Service":{"Port":13647},"Line1":{"Status":"Idle"}})",
                  R"({"ID-1":{"Line":1,"Number":"021","Type":"In"}})");
    limits.max_header_bytes = 2048;
    limits.max_body_bytes = 1024;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Service service;
  const std::string answer = zarvo::service::ExchangeForTesting(
      service.web, std::string_view(reinterpret_cast<const char*>(data), size), service.limits);
  // Sessions expire by the clock: let it move, so expiry is reached too.
  service.clock->Advance(std::chrono::seconds(size % 7 == 0 ? 3600 : 1));
  if (answer.empty()) return 0;

  // The answer to a HEAD request announces a body it leaves out; the
  // server's own answer to a HEAD request it could not read carries one.
  const bool head =
      std::string_view(reinterpret_cast<const char*>(data), size).starts_with("HEAD ");
  std::optional<http::response_parser<http::string_body>> parsed;
  boost::beast::error_code ec;
  size_t used = 0;
  for (const bool skip_body : {false, true}) {
    if (skip_body && !head) break;
    auto& parser = parsed.emplace();
    parser.eager(true);
    parser.skip(skip_body);
    parser.body_limit(64u << 20);
    ec = {};
    used = parser.put(boost::asio::buffer(answer), ec);
    if (!ec && parser.is_done() && used == answer.size()) break;
  }
  const auto& parser = *parsed;
  Require(!ec && parser.is_done(), "the answer is not one HTTP answer", answer);
  Require(used == answer.size(), "bytes after the answer", answer);
  Require(!parser.get().keep_alive(), "an answer that keeps the connection", answer);
  const unsigned status = parser.get().result_int();
  Require(status >= 200 && status <= 599, "an answer without a final status", answer);
  return 0;
}
