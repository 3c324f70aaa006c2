// http_exchange.cpp - a request's bytes in, the answer's bytes out.
#include "service/http/http_exchange.h"

#include <boost/asio/buffer.hpp>
#include <sstream>

#include "service/http/http_wire.h"

namespace zarvo::service {

// Searching runs over the bytes left; an empty input ends as end_of_stream below, so the call
// returns empty text.
std::string ExchangeForTesting(HttpHandler& handler, std::string_view bytes,
                               const HttpServerLimits& limits) {
  namespace http = wire::http;
  const HttpHeaders own_headers = handler.HeadersOnEveryAnswer();
  wire::RequestParser parser;
  wire::ApplyLimits(parser, limits);
  boost::beast::error_code ec;
  while (!parser.is_done()) {
    // The parser reports how many bytes it took, and those are dropped so the next put sees only
    // the rest.
    const size_t used = parser.put(boost::asio::buffer(bytes.data(), bytes.size()), ec);
    bytes.remove_prefix(used);
    // Progress with no error, or with need_more, means the parser may still take some of what is
    // left.
    if (used > 0 && (!ec || ec == http::error::need_more)) {
      ec = {};
      continue;
    }
    // Nothing taken and nothing wrong means the input is spent; with no bytes at all,
    // end_of_stream makes the call return empty text.
    if (ec == http::error::need_more || !ec) {
      // The client sent all it will: what a socket read sees then.
      ec = {};
      if (parser.got_some())
        parser.put_eof(ec);
      else
        ec = http::error::end_of_stream;
      break;
    }
    if (ec) break;
  }
  if (ec && wire::EndsWithoutAnswer(ec)) return {};

  wire::Response response;
  bool head = false;
  if (ec) {
    wire::MakeReadFailureAnswer(response, ec, own_headers);
  } else {
    wire::MakeHandlerAnswer(response, handler, parser.get(), own_headers);
    // For HEAD, PrepareToSend keeps the body's length in the answer but drops the body.
    head = parser.get().method() == http::verb::head;
  }
  wire::PrepareToSend(response, head);
  std::ostringstream out;
  out << response;
  return out.str();
}

}  // namespace zarvo::service
