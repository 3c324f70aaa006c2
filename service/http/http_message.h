// http_message.h - the plain request and answer the web layer works on,
// free of the HTTP library's types, and the handlers the server calls.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarvo::service {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;  // the verb as sent ("GET", "PROPFIND", ...)
  std::string target;  // path and query as sent
  HttpHeaders headers;
  std::string body;

  // The first header of that name (compared without regard to case), or
  // empty text.
  std::string Header(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string reason;  // empty: the standard text for the status
  HttpHeaders headers;
  std::string body;

  void SetHeader(std::string name, std::string value);
};

// Answers every request the server receives. Called on the server's
// connection threads, several at once.
class HttpHandler {
 public:
  virtual ~HttpHandler() = default;
  virtual void Handle(const HttpRequest& request, HttpResponse& response) = 0;
  // Headers the server also puts on the answers it makes without the
  // handler: a malformed or oversized request, an overload, a handler that
  // failed. Asked once, when the server is activated.
  virtual HttpHeaders HeadersOnEveryAnswer() const { return {}; }
};

// The local web interface as the service host sees it: it answers requests
// and can end all its sessions.
class WebInterface : public HttpHandler {
 public:
  virtual void EndAllSessions() = 0;
};

}  // namespace zarvo::service
