// uplink_thread.cpp - request building, the login loop and the stop rule
// shared by the upload threads.
//
// The headers and JSON bodies of upload and login requests, when the
// authenticator's credentials travel, and the waits and checks that let a
// stop request end a thread at its next step.
#include "service/uplink/uplink_thread.h"

#include "common/json/compact_json.h"

namespace zarvo::service {
namespace {

// Header names for the upload requests; the login request uses only Content-Type, and only when it
// is a POST.
constexpr char kAcceptHeader[] = "Accept";
constexpr char kAcceptCharsetHeader[] = "Accept-Charset";
constexpr char kUserAgentHeader[] = "User-Agent";
constexpr char kContentTypeHeader[] = "Content-Type";

// ReduceLoginMethod maps every setting onto one of these two, so LoginRequest only ever compares
// against "POST".
constexpr char kLoginMethodPost[] = "POST";
constexpr char kLoginMethodGet[] = "GET";
constexpr char kLoginUserNameMember[] = "username";
constexpr char kLoginPasswordMember[] = "password";

// The only status that ends the login loop with success; any other answered status, 201 or 401
// alike, is a refusal and is retried.
constexpr int kLoginSuccess = 200;

}  // namespace

BasicAuthenticator::BasicAuthenticator(std::string user_name, std::string password)
    : FCredentials{std::move(user_name), std::move(password)} {}

void BasicAuthenticator::SetCredentials(std::string user_name, std::string password) {
  FCredentials = {std::move(user_name), std::move(password)};
  // From here on Credentials returns the pair even when both halves are empty, so a GET login with
  // an empty serial and password still sends Basic credentials.
  FAlwaysSent = true;
}

std::optional<platform::HttpBasicCredentials> BasicAuthenticator::Credentials() const {
  // An empty pair would only send "Basic Og==", which means nothing to a
  // receiver and invites a 401.
  if (!FAlwaysSent && FCredentials.user_name.empty() && FCredentials.password.empty())
    return std::nullopt;
  return FCredentials;
}

// Connect and read share one time-out; the body starts empty and each thread fills it before every
// send.
platform::HttpClientRequest UploadRequest(std::string url, std::chrono::milliseconds timeout) {
  platform::HttpClientRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.headers = {{kAcceptHeader, kUploadAccept},
                     {kAcceptCharsetHeader, kUploadAcceptCharset},
                     {kUserAgentHeader, kUploadUserAgent},
                     {kContentTypeHeader, kJsonContentType}};
  request.body = std::string();
  request.connect_timeout = timeout;
  request.read_timeout = timeout;
  return request;
}

std::string ReduceLoginMethod(const std::string& trimmed_upper_method) {
  return trimmed_upper_method == kLoginMethodPost ? kLoginMethodPost : kLoginMethodGet;
}

platform::HttpClientRequest LoginRequest(const LoginSettings& login, const std::string& user_name,
                                         BasicAuthenticator& authenticator) {
  platform::HttpClientRequest request;
  request.url = login.url;
  request.connect_timeout = kUploadTimeout;
  request.read_timeout = kUploadTimeout;
  // An exact comparison is enough because ReduceLoginMethod has already reduced the method to
  // "POST" or "GET".
  if (login.method == kLoginMethodPost) {
    request.method = kLoginMethodPost;
    request.headers = {{kContentTypeHeader, kJsonContentType}};
    request.body = std::string("{") + json::QuoteCompact(kLoginUserNameMember) + ":" +
                   json::QuoteCompact(user_name) + "," + json::QuoteCompact(kLoginPasswordMember) +
                   ":" + json::QuoteCompact(login.password) + "}";
  } else {
    request.method = kLoginMethodGet;
    // This must run before the Credentials call below, so the GET request, and every upload
    // request built afterwards from the same authenticator, carries the login pair.
    authenticator.SetCredentials(user_name, login.password);
  }
  request.basic_auth = authenticator.Credentials();
  return request;
}

// The stop request is checked before and after the clock sleep; a true result from Sleep counts as
// a cut-short wait.
bool UplinkThread::Wait(std::chrono::milliseconds d) {
  if (StopRequested()) return false;
  if (FContext.clock.Sleep(d, &StopRequest())) return false;
  return !StopRequested();
}

platform::HttpClientResult UplinkThread::Send(platform::HttpClient& client,
                                              const platform::HttpClientRequest& request) {
  try {
    return client.Execute(request, [this] { return StopRequested(); });
  } catch (const std::exception& e) {
    // Only the error text is set; the rest keeps its default values.
    platform::HttpClientResult failed;
    failed.error = e.what();
    return failed;
  }
}

bool UplinkThread::LogIn(platform::HttpClient& client, const platform::HttpClientRequest& request,
                         const std::function<void(int status)>& on_answer) {
  // Timing traced through the loop: an unanswered attempt waits 5 s at the loop head, while a
  // refused one waits 5 s below and another 5 s at the head, 10 s in all.
  for (bool first = true;; first = false) {
    if (StopRequested()) return false;
    if (!first && !Wait(kLoginRetryWait)) return false;
    const platform::HttpClientResult result = Send(client, request);
    // Checked before the answer is read, so a transfer that a stop request cut short is never
    // reported to on_answer.
    if (StopRequested()) return false;
    if (!result.answered) continue;  // no answer: tried again after the wait
    on_answer(result.status);
    if (result.status == kLoginSuccess) return true;
    if (!Wait(kLoginRetryWait)) return false;
  }
}

}  // namespace zarvo::service
