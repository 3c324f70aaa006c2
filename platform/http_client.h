// http_client.h - outgoing HTTP(S) requests of the uploads.
//
// One HttpClient sends one request at a time and waits for its answer; each
// upload thread owns its clients, so nothing is shared between threads.
// Every client verifies certificates, speaks TLS 1.2 or 1.3 only, follows
// no redirects, and treats any answer (5xx included) as an answer: only a
// request that got no status line at all is a failure. The answer's body is
// never handed back; the uploads do not look at it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarvo::platform {

struct HttpBasicCredentials {
  std::string user_name;
  std::string password;
};

// The value of the Authorization header for `credentials`: "Basic " and the
// base64 of "user:password".
std::string BasicAuthorizationValue(const HttpBasicCredentials& credentials);

// How often a running transfer asks its abort check.
inline constexpr std::chrono::milliseconds kHttpAbortCheckPeriod{50};
// Nobody reads an answer's body; a receiver that sends more than this is
// not waited for.
inline constexpr size_t kHttpMaxAnswerBodyBytes = size_t{1} << 20;

struct HttpClientRequest {
  std::string method = "GET";
  std::string url;
  // Sent after the transfer library's own headers (Host, and Accept unless
  // given here), in this order. A header named here replaces the library's
  // default of that name.
  std::vector<std::pair<std::string, std::string>> headers;
  // Sent with Content-Length and without "Expect: 100-continue".
  std::optional<std::string> body;
  // Sent as "Authorization: Basic ..." when set.
  std::optional<HttpBasicCredentials> basic_auth;
  std::chrono::milliseconds connect_timeout{30000};
  // The longest time the transfer may go without a single byte moving.
  std::chrono::milliseconds read_timeout{30000};
};

struct HttpClientResult {
  bool answered = false;  // a status line arrived
  int status = 0;         // its code, when answered
  bool aborted = false;   // cut short by the abort check
  std::string error;      // why there was no answer
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Sends `request` and waits for the answer. `abort` is asked many times a
  // second while the transfer runs; once it returns true the transfer is
  // dropped at once.
  virtual HttpClientResult Execute(const HttpClientRequest& request,
                                   const std::function<bool()>& abort) = 0;
};

class HttpClientFactory {
 public:
  virtual ~HttpClientFactory() = default;
  virtual std::unique_ptr<HttpClient> Create() = 0;
};

// Clients on the system's HTTP stack.
std::shared_ptr<HttpClientFactory> SystemHttpClientFactory();
// The same clients, trusting only the certificates in `ca_file` (PEM), so
// a test can run an https receiver of its own.
std::shared_ptr<HttpClientFactory> SystemHttpClientFactoryForTesting(const std::string& ca_file);

}  // namespace zarvo::platform
