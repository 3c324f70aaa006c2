// http_wire.h - the server's request reading and answer making on
// Boost.Beast messages, shared by the connections and the in-process
// exchange (http_exchange.h). Internal to the HTTP target.
#pragma once

#include <boost/beast/core/error.hpp>
#include <boost/beast/http.hpp>

#include "service/http/http_message.h"
#include "service/http/http_server.h"

namespace zarvo::service::wire {

namespace http = boost::beast::http;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;
using RequestParser = http::request_parser<http::string_body>;

void ApplyLimits(RequestParser& parser, const HttpServerLimits& limits);

// True when a read that ended with `ec` gets no answer: the client went
// away or the server is stopping.
bool EndsWithoutAnswer(const boost::beast::error_code& ec);

// The server's own answer to a request that could not be read (malformed,
// header or body too large).
void MakeReadFailureAnswer(Response& response, const boost::beast::error_code& ec,
                           const HttpHeaders& own_headers);

// The "Server busy" answer past the connection limit.
void MakeBusyAnswer(Response& response, const HttpHeaders& own_headers);

// The handler's answer to a request read whole; a handler that throws
// gets the server's 500 answer instead.
void MakeHandlerAnswer(Response& response, HttpHandler& handler, const Request& request,
                       const HttpHeaders& own_headers);

// The last touches before writing: "Connection: close", the length, and
// for a HEAD request no body.
void PrepareToSend(Response& response, bool headers_only);

}  // namespace zarvo::service::wire
