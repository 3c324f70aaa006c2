// http_test_client.h - a blocking HTTP client for tests, talking to a
// server on the loopback address: the web tests' server, or a service
// process an integration test started.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zarvo::fakes {

struct TestAnswer {
  int status = 0;
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (without regard to case); empty when
  // there is none.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

// Sends one request and reads the whole answer. `host` is the Host header
// value (empty: "127.0.0.1:<port>").
TestAnswer Fetch(uint16_t port, const std::string& method, const std::string& target,
                 const std::vector<std::pair<std::string, std::string>>& headers = {},
                 const std::string& host = {});

// Writes `raw` bytes as they are and returns everything the server sends
// until it closes the connection. Gives up after 10 s; `closed` tells
// whether the server closed the connection by then.
std::string SendRaw(uint16_t port, const std::string& raw, bool* closed = nullptr);

// The answer's status code from a raw answer text (0 when unreadable).
int RawStatus(const std::string& raw_answer);

}  // namespace zarvo::fakes
