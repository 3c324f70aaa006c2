// thread_status.cpp - the status thread's settings, login and upload loop.
//
// Reads its settings once, logs in when a login URL is set (tracing each
// answer's status), then uploads the published status text until stopped.
#include "service/uplink/thread_status.h"

#include "service/uplink/url_join.h"

namespace zarvo::service {
namespace {

constexpr char kLineStatusLogin[] = "Service StatusLogin Status = ";
constexpr char kLineStatusLoginEnd[] = " Line 1724 : ";

}  // namespace

TThreadStatus::TThreadStatus(UplinkContext context, std::string BaseURL, std::string Username)
    : UplinkThread(std::move(context)),
      Login_Username(std::move(Username)),
      Status_BaseURL(std::move(BaseURL)) {}

void TThreadStatus::LogLoginAnswer(int status) {
  // The status code only: the answer's body is never written.
  DiagnosticLog& log = FContext.log;
  if (log.IsOn())
    log.WriteLine(kLineStatusLogin + std::to_string(status) + kLineStatusLoginEnd + log.TimeText());
}

void TThreadStatus::Execute() {
  SettingsReaders& settings = FContext.settings;
  const int32_t interval = std::max<int32_t>(1, settings.StatusInterval());
  const std::string login_base_url = settings.StatusLoginBaseURL();
  const std::string login_resource = settings.StatusLoginResource();
  const std::string resource = settings.StatusResource();
  BasicAuthenticator HTTPBasicAuthenticator_Status(settings.StatusAuthUserName(),
                                                   settings.StatusAuthPassword());

  if (!login_base_url.empty()) {
    // Read only when a login is configured, the password before the method.
    const std::string password = settings.StatusLoginPassword();
    const LoginSettings login{JoinURL(login_base_url, login_resource),
                              ReduceLoginMethod(settings.StatusLoginMethod()), password};
    auto RESTClient_StatusLogin = FContext.http->Create();
    const platform::HttpClientRequest RESTRequest_StatusLogin =
        LoginRequest(login, Login_Username, HTTPBasicAuthenticator_Status);
    if (!LogIn(*RESTClient_StatusLogin, RESTRequest_StatusLogin,
               [this](int status) { LogLoginAnswer(status); }))
      return;
  }

  auto RESTClient_Status = FContext.http->Create();
  platform::HttpClientRequest RESTRequest_Status =
      UploadRequest(JoinURL(Status_BaseURL, resource), kUploadTimeout);
  RESTRequest_Status.basic_auth = HTTPBasicAuthenticator_Status.Credentials();
  const auto wait = std::chrono::seconds(interval);
  while (!StopRequested()) {
    // A placeholder or an error text goes out unchanged, like a document.
    RESTRequest_Status.body = FContext.state.CopyStatusText();
    Send(*RESTClient_Status, RESTRequest_Status);
    if (!Wait(wait)) break;
  }
}

}  // namespace zarvo::service
