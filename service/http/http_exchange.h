// http_exchange.h - one request through the server's reading and answering,
// without a socket.
//
// A connection of HttpServer reads a request under its limits, answers it
// through the handler (or with its own 4xx answer) and writes the answer.
// This does the same with bytes in memory, so the whole request path can
// be driven in-process, as the fuzz target does.
#pragma once

#include <string>
#include <string_view>

#include "service/http/http_message.h"
#include "service/http/http_server.h"

namespace zarvo::service {

// `bytes` as everything a client sent before closing its sending side; the
// bytes of the answer the server writes, or empty text when it closes
// without one (nothing, or no request line, was sent).
std::string ExchangeForTesting(HttpHandler& handler, std::string_view bytes,
                               const HttpServerLimits& limits = {});

}  // namespace zarvo::service
