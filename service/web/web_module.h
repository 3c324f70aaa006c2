// web_module.h - the web module `TWebModule1` and the web-request layer
// that hands every request to an instance of it.
//
// Each request gets its own `TWebModule1`: the before-dispatch handler puts
// the CORS headers on the answer, the REST dispatcher takes the paths of
// its mask, and the default action answers everything else with the
// monitor page, whose IPPort tag `PageProducer1HTMLTag` fills in. The
// session store and the page template are shared by all instances.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "service/host/host_state.h"
#include "service/http/http_message.h"
#include "service/web/page_producer.h"
#include "service/web/rest_dispatcher.h"
#include "service/web/session_store.h"

namespace zarvo::service {

inline constexpr char kAllowOriginHeader[] = "Access-Control-Allow-Origin";
inline constexpr char kAllowOrigin[] = "*";
inline constexpr char kAllowMethodsHeader[] = "Access-Control-Allow-Methods";
inline constexpr char kAllowMethods[] = "GET, POST, PUT, DELETE, OPTIONS";
inline constexpr char kAllowHeadersHeader[] = "Access-Control-Allow-Headers";
inline constexpr char kAllowHeaders[] =
    "Content-Type, Access-Control-Allow-Headers, Authorization, X-Requested-With";

// The monitor page template built into the program.
std::string_view MonitorPageTemplate();

// True when a Host header value is a plain host name, an IPv4 address or a
// bracketed IPv6 address, with an optional port: text that is safe to put
// into the page's script.
bool IsPlainHostAndPort(std::string_view host);

// What the web module instances share.
struct TWebModuleShared {
  TWebModuleShared(std::shared_ptr<platform::Clock> clock, std::string_view page)
      : sessions(std::move(clock)), page_template(page) {}
  TDSSessionStore sessions;
  std::string_view page_template;
};

// `TWebModule1` - the web module: answers one HTTP request (page, REST, or not found).
class TWebModule1 {
 public:
  TWebModule1(TWebModuleShared& shared, HostState& state, const HttpRequest& request,
              HttpResponse& response);

  // Runs the request through the before-dispatch handler, the REST
  // dispatcher and the default action.
  void HandleRequest();

  void WebModuleBeforeDispatch();
  const TDSServerClass& DSServerClass1GetClass();
  void PageProducer1HTMLTag(std::string_view tag_name, std::string_view tag_params,
                            std::string& replace_text);
  void WebActionItem1Action();

 private:
  HostState& FState;
  const HttpRequest& Request;
  HttpResponse& Response;
  TDSHTTPWebDispatcher DSHTTPWebDispatcher1;
  TPageProducer PageProducer1;
};

// The local web interface the host runs: one `TWebModule1` per request,
// each reading the host's state, which outlives this layer.
class WebRequestLayer : public WebInterface {
 public:
  WebRequestLayer(HostState& state, std::shared_ptr<platform::Clock> clock,
                  std::string_view page_template = MonitorPageTemplate());

  void Handle(const HttpRequest& request, HttpResponse& response) override;
  // The CORS headers, for the answers the server makes on its own.
  HttpHeaders HeadersOnEveryAnswer() const override;
  void EndAllSessions() override { FShared.sessions.EndAll(); }

  TDSSessionStore& SessionsForTesting() { return FShared.sessions; }

 private:
  HostState& FState;
  TWebModuleShared FShared;
};

}  // namespace zarvo::service
