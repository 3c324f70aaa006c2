// rest_dispatcher.h - the REST layer: `TDSHTTPWebDispatcher`.
//
// Takes every request whose path begins with the path mask, finds or opens
// its session, maps the verb to a server method name, runs the method of
// the published class and writes the JSON answer: {"result":[text]} on
// success, {"error":message} with status 500 on failure, status 403 for a
// session that has expired, status 501 for a verb it does not map.
#pragma once

#include <functional>
#include <string_view>

#include "service/host/host_state.h"
#include "service/http/http_message.h"
#include "service/web/server_methods.h"
#include "service/web/session_store.h"

namespace zarvo::service {

inline constexpr char kRestPathMask[] = "Orvelle*";
inline constexpr char kDSContext[] = "Orvelle/";
inline constexpr char kRESTContext[] = "Tamsk/";

// A request target split into its path and its query (after "?"). An
// absolute-form target ("http://host/path") is reduced to its path.
struct RequestTarget {
  std::string_view path;
  std::string_view query;
};
RequestTarget SplitTarget(std::string_view target);

// `TDSHTTPWebDispatcher` - routes a REST request to its server method.
class TDSHTTPWebDispatcher {
 public:
  using GetClassHandler = std::function<const TDSServerClass&()>;

  TDSHTTPWebDispatcher(TDSSessionStore& sessions, HostState& state, GetClassHandler get_class)
      : FSessions(sessions), FState(state), FGetClass(std::move(get_class)) {}

  // True when the path matches the path mask (letters compared without
  // regard to case).
  static bool Matches(std::string_view path);

  void Dispatch(const HttpRequest& request, const RequestTarget& target, HttpResponse& response);

 private:
  // The answer of a call inside the named session.
  void CallInSession(const HttpRequest& request, std::string_view method_prefix,
                     const RequestTarget& target, HttpResponse& response);

  TDSSessionStore& FSessions;
  HostState& FState;
  GetClassHandler FGetClass;
};

}  // namespace zarvo::service
