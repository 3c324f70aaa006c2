// http_test_client.cpp - the tests' HTTP client, on Boost.Beast.
#include "tests/fakes/http_test_client.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <functional>

#include "common/text/text.h"

namespace zarvo::fakes {
namespace {
namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
}  // namespace

// The first header whose name matches, ignoring ASCII case, wins. A missing header and an empty
// one both give "", and HasHeader tells them apart.
std::string TestAnswer::Header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (text::EqualsIgnoreAsciiCase(key, name)) return value;
  return {};
}

bool TestAnswer::HasHeader(const std::string& name) const {
  for (const auto& header : headers)
    if (text::EqualsIgnoreAsciiCase(header.first, name)) return true;
  return false;
}

TestAnswer Fetch(uint16_t port, const std::string& method, const std::string& target,
                 const std::vector<std::pair<std::string, std::string>>& headers,
                 const std::string& host) {
  net::io_context io;
  tcp::socket socket(io);
  socket.connect({net::ip::make_address("127.0.0.1"), port});
  http::request<http::string_body> request;
  request.method_string(method);
  request.target(target);
  request.version(11);
  request.set(http::field::host, host.empty() ? "127.0.0.1:" + std::to_string(port) : host);
  // set replaces an earlier field of the same name, so a Host entry in `headers` overrides the one
  // set above.
  for (const auto& [name, value] : headers) request.set(name, value);
  request.prepare_payload();
  http::write(socket, request);

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // Bodies up to 16 MiB are accepted; a larger one makes the read throw.
  parser.body_limit(16 * 1024 * 1024);
  // An answer to HEAD may announce a Content-Length with no body following, so the parser is told
  // to skip the body instead of waiting for those bytes.
  if (method == "HEAD") parser.skip(true);
  http::read(socket, buffer, parser);
  const auto& response = parser.get();
  TestAnswer answer;
  answer.status = static_cast<int>(response.result_int());
  answer.reason = std::string(response.reason());
  for (const auto& field : response)
    answer.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  answer.body = response.body();
  return answer;
}

// The write's result is not checked. Each completed read appends its bytes and starts the next
// one, until any read error such as end of stream marks the connection as ended.
std::string SendRaw(uint16_t port, const std::string& raw, bool* closed) {
  net::io_context io;
  tcp::socket socket(io);
  socket.connect({net::ip::make_address("127.0.0.1"), port});
  boost::system::error_code ec;
  net::write(socket, net::buffer(raw), ec);
  std::string received;
  bool ended = false;
  char chunk[4096];
  std::function<void()> read_more = [&] {
    socket.async_read_some(net::buffer(chunk), [&](boost::system::error_code read_ec, size_t n) {
      received.append(chunk, n);
      if (read_ec) {
        ended = true;
        return;
      }
      read_more();
    });
  };
  read_more();
  // If the server keeps the connection open, run_for returns after 10 seconds with what arrived so
  // far, and *closed is false.
  io.run_for(std::chrono::seconds(10));
  if (closed != nullptr) *closed = ended;
  return received;
}

// Answers shorter than 12 bytes or not starting with "HTTP/" give 0. The code is the three
// characters after the 9-byte "HTTP/x.y " prefix, and atoi yields 0 if they are not digits.
int RawStatus(const std::string& raw_answer) {
  // "HTTP/1.1 400 Bad Request"
  if (raw_answer.size() < 12 || raw_answer.compare(0, 5, "HTTP/") != 0) return 0;
  return std::atoi(raw_answer.substr(9, 3).c_str());
}

}  // namespace zarvo::fakes
