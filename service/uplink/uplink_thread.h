// uplink_thread.h - what the three kinds of upload thread share.
//
// The HTTP conventions of every upload (the Accept, Accept-Charset and
// User-Agent texts, JSON bodies, the login request and its retry loop), the
// authenticator that the status and call-history clients carry, and the
// stop rule: a thread stops on its own termination request or when the
// service is stopping, and every wait and every transfer is cut short then.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/sync/worker_thread.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "service/host/diagnostic_log.h"
#include "service/host/host_state.h"
#include "service/host/settings_readers.h"

namespace zarvo::service {

inline constexpr char kUploadAccept[] = "application/json, text/plain; q=0.9, text/html;q=0.8,";
inline constexpr char kUploadAcceptCharset[] = "utf-8, *;q=0.8";
inline constexpr char kUploadUserAgent[] = "OrvelleTamsk/1.0";
inline constexpr char kJsonContentType[] = "application/json";

// Connect and read time-outs of the status and call-history requests.
inline constexpr std::chrono::milliseconds kUploadTimeout{30000};
// The login loop's pause before a new attempt, and again after a refusal.
inline constexpr std::chrono::milliseconds kLoginRetryWait{5000};

// What every upload thread reaches of the service. All of it outlives the
// threads: the program waits for them before the service module goes.
struct UplinkContext {
  HostState& state;
  DiagnosticLog& log;
  SettingsReaders& settings;
  platform::Clock& clock;
  std::shared_ptr<platform::HttpClientFactory> http;
};

// The credentials one upload's two clients send as HTTP Basic
// authentication. The configured pair travels only when one of its halves
// is set; a pair set by a GET login always travels.
class BasicAuthenticator {
 public:
  BasicAuthenticator(std::string user_name, std::string password);
  void SetCredentials(std::string user_name, std::string password);
  std::optional<platform::HttpBasicCredentials> Credentials() const;

 private:
  platform::HttpBasicCredentials FCredentials;
  bool FAlwaysSent = false;
};

// A POST with the upload clients' headers; its body is set before each send.
platform::HttpClientRequest UploadRequest(std::string url, std::chrono::milliseconds timeout);

// The login settings after reading; `method` is "POST" or "GET".
struct LoginSettings {
  std::string url;  // base URL joined with the resource
  std::string method;
  std::string password;
};

// "POST" stays "POST"; every other text, empty included, is "GET".
std::string ReduceLoginMethod(const std::string& trimmed_upper_method);

// The login request. GET: Basic credentials of `user_name` and the
// password, which the authenticator keeps for the uploads, and no body.
// POST: the compact {"username":...,"password":...} body with the
// authenticator's configured credentials. The login client sends the
// transfer library's default headers otherwise.
platform::HttpClientRequest LoginRequest(const LoginSettings& login, const std::string& user_name,
                                         BasicAuthenticator& authenticator);

class UplinkThread : public sync::WorkerThread {
 protected:
  explicit UplinkThread(UplinkContext context) : FContext(std::move(context)) {}

  // A termination request, or the service stopping.
  bool StopRequested() const { return Terminated() || FContext.state.ServiceStopping.load(); }
  // Waits `d` through the clock; false when a stop request cut the wait
  // short or is there when it ends.
  bool Wait(std::chrono::milliseconds d);
  // Sends one request; a transport failure or an error of our own is an
  // unanswered result, never an exception.
  platform::HttpClientResult Send(platform::HttpClient& client,
                                  const platform::HttpClientRequest& request);
  // The login loop: sends `request` until it is answered 200, waiting
  // before every attempt but the first and again after every other answer.
  // `on_answer` sees the status of every answered attempt. False when a
  // stop request ended the loop.
  bool LogIn(platform::HttpClient& client, const platform::HttpClientRequest& request,
             const std::function<void(int status)>& on_answer);

  UplinkContext FContext;
};

}  // namespace zarvo::service
