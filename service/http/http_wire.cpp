// http_wire.cpp - reading limits, error answers and handler answers.
#include "service/http/http_wire.h"

#include <boost/asio/error.hpp>

namespace zarvo::service::wire {
namespace {

namespace net = boost::asio;

constexpr char kBusyText[] = "Server busy, retry later.";
constexpr char kRetryAfterSeconds[] = "1";
constexpr char kMalformedText[] = "Malformed request.";
constexpr char kHeaderTooLargeText[] = "Request header too large.";
constexpr char kBodyTooLargeText[] = "Request body too large.";
constexpr char kHandlerFailedText[] = "Internal server error.";

// The own headers are set first, so a Content-Type among them is replaced by text/plain.
void MakeOwnAnswer(Response& response, http::status status, const char* text,
                   const HttpHeaders& own_headers) {
  response.version(11);
  response.result(status);
  for (const auto& [name, value] : own_headers) response.set(name, value);
  response.set(http::field::content_type, "text/plain");
  response.body() = text;
}

}  // namespace

void ApplyLimits(RequestParser& parser, const HttpServerLimits& limits) {
  // Going past either limit ends the read with header_limit or body_limit, which
  // MakeReadFailureAnswer turns into 431 or 413.
  parser.header_limit(static_cast<std::uint32_t>(limits.max_header_bytes));
  parser.body_limit(limits.max_body_bytes);
}

bool EndsWithoutAnswer(const boost::beast::error_code& ec) {
  // These codes mean the peer closed or reset, sent no request, or the socket was closed under the
  // read; any other error gets a 4xx answer.
  return ec == http::error::end_of_stream || ec == net::error::operation_aborted ||
         ec == net::error::connection_reset || ec == net::error::eof ||
         ec == net::error::bad_descriptor;
}

void MakeReadFailureAnswer(Response& response, const boost::beast::error_code& ec,
                           const HttpHeaders& own_headers) {
  // Only the two limit errors get their own status; every other parse error is a 400.
  if (ec == http::error::header_limit)
    MakeOwnAnswer(response, http::status::request_header_fields_too_large, kHeaderTooLargeText,
                  own_headers);
  else if (ec == http::error::body_limit)
    MakeOwnAnswer(response, http::status::payload_too_large, kBodyTooLargeText, own_headers);
  else
    MakeOwnAnswer(response, http::status::bad_request, kMalformedText, own_headers);
}

void MakeBusyAnswer(Response& response, const HttpHeaders& own_headers) {
  MakeOwnAnswer(response, http::status::service_unavailable, kBusyText, own_headers);
  response.set(http::field::retry_after, kRetryAfterSeconds);
}

void MakeHandlerAnswer(Response& response, HttpHandler& handler, const Request& req,
                       const HttpHeaders& own_headers) {
  HttpRequest request;
  request.method = std::string(req.method_string());
  request.target = std::string(req.target());
  for (const auto& field : req)
    request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  request.body = req.body();

  HttpResponse answer;
  try {
    handler.Handle(request, answer);
  } catch (const std::exception&) {
    // The partial answer is replaced whole, so nothing the handler set reaches the 500 answer
    // except the own headers copied in.
    answer = HttpResponse{};
    answer.status = 500;
    answer.headers = own_headers;
    answer.SetHeader("Content-Type", "text/plain");
    answer.body = kHandlerFailedText;
  }
  // An HTTP/1.0 request is answered as 1.0; any other version as 1.1.
  response.version(req.version() == 10 ? 10 : 11);
  response.result(static_cast<unsigned>(answer.status));
  if (!answer.reason.empty()) response.reason(answer.reason);
  // insert rather than set keeps repeated headers the handler added.
  for (auto& [name, value] : answer.headers) response.insert(name, value);
  response.body() = std::move(answer.body);
}

void PrepareToSend(Response& response, bool headers_only) {
  // prepare_payload sets Content-Length from the body before a HEAD body is cleared, so the
  // announced length stays.
  response.keep_alive(false);
  response.set(http::field::connection, "close");
  response.prepare_payload();
  // A HEAD answer announces the length of the body it leaves out.
  if (headers_only) response.body().clear();
}

}  // namespace zarvo::service::wire
