// thread_call_history.cpp - the call-history thread's settings, login,
// entry limit and upload loop.
//
// Parses the published history, leaves out its oldest entries when the
// count asks for fewer, and uploads the rest until stopped, or once when
// the interval is below 1.
#include "service/uplink/thread_call_history.h"

#include <rapidjson/document.h>

#include "common/json/compact_json.h"
#include "common/json/json_reader.h"
#include "service/uplink/url_join.h"

namespace zarvo::service {

std::optional<std::string> LimitCallHistory(const std::string& history_text, int32_t count) {
  rapidjson::Document history;
  if (!json::ParseJson(history, history_text) || !history.IsObject()) return std::nullopt;
  // 64 bits: a count near the lowest 32-bit value must not wrap around.
  const int64_t left_out = static_cast<int64_t>(kCallHistoryCapacity) - int64_t{count};
  if (left_out > 0 && int64_t{history.MemberCount()} > left_out) {
    // The oldest entries come first; EraseMember keeps the others' order.
    history.EraseMember(history.MemberBegin(), history.MemberBegin() + left_out);
  }
  return json::WriteCompact(history);
}

TThreadCallHistory::TThreadCallHistory(UplinkContext context, std::string BaseURL,
                                       std::string Username)
    : UplinkThread(std::move(context)),
      Login_Username(std::move(Username)),
      CallHistory_BaseURL(std::move(BaseURL)) {}

void TThreadCallHistory::Execute() {
  SettingsReaders& settings = FContext.settings;
  const int32_t interval = settings.CallHistoryInterval();
  const std::string login_base_url = settings.CallHistoryLoginBaseURL();
  const std::string login_resource = settings.CallHistoryLoginResource();
  const std::string resource = settings.CallHistoryResource();
  const int32_t count = settings.CallHistoryCount();
  BasicAuthenticator HTTPBasicAuthenticator_CallHistory(settings.CallHistoryAuthUserName(),
                                                        settings.CallHistoryAuthPassword());

  if (!login_base_url.empty()) {
    // Read only when a login is configured, the password before the method.
    const std::string password = settings.CallHistoryPassword();
    const LoginSettings login{JoinURL(login_base_url, login_resource),
                              ReduceLoginMethod(settings.CallHistoryLoginMethod()), password};
    auto RESTClient_CallHistoryLogin = FContext.http->Create();
    const platform::HttpClientRequest RESTRequest_CallHistoryLogin =
        LoginRequest(login, Login_Username, HTTPBasicAuthenticator_CallHistory);
    if (!LogIn(*RESTClient_CallHistoryLogin, RESTRequest_CallHistoryLogin, [](int) {})) return;
  }

  auto RESTClient_CallHistory = FContext.http->Create();
  platform::HttpClientRequest RESTRequest_CallHistory =
      UploadRequest(JoinURL(CallHistory_BaseURL, resource), kUploadTimeout);
  RESTRequest_CallHistory.basic_auth = HTTPBasicAuthenticator_CallHistory.Credentials();
  while (!StopRequested()) {
    // A text that is no JSON object (nothing published yet, or an error
    // text) gives no body: this pass sends nothing.
    if (auto body = LimitCallHistory(FContext.state.CopyCallHistoryText(), count)) {
      RESTRequest_CallHistory.body = std::move(*body);
      Send(*RESTClient_CallHistory, RESTRequest_CallHistory);
    }
    if (interval < 1) break;  // a single upload
    if (!Wait(std::chrono::seconds(interval))) break;
  }
}

}  // namespace zarvo::service
