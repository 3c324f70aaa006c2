// web_module.cpp - dispatching one request, the IPPort tag, and the check
// of the Host header that may stand in for the machine's address.
#include "service/web/web_module.h"

#include "common/text/text.h"

namespace zarvo::service {
namespace {

constexpr char kIPPortTag[] = "IPPort";
constexpr char kHostHeader[] = "Host";
constexpr char kLoopbackAddress[] = "127.0.0.1";
constexpr char kContentTypeHtml[] = "text/html";
// Host values longer than this are refused before any parsing, so the page's script never receives
// more than 255 characters from the header.
constexpr size_t kMaxHostLength = 255;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsAlnum(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsPort(std::string_view port) {
  // The five-digit limit keeps `value` far from overflowing an unsigned before the range test.
  // Leading zeros pass ("00080"), while "65536" is rejected only by the final comparison.
  if (port.empty() || port.size() > 5) return false;
  unsigned value = 0;
  for (char c : port) {
    if (!IsDigit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

// Dot-separated labels of letters, digits and "-" (IPv4 dotted form
// included).
bool IsHostName(std::string_view name) {
  if (name.empty()) return false;
  size_t label = 0;
  for (char c : name) {
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
    } else if (IsAlnum(c) || c == '-') {
      ++label;
    } else {
      return false;
    }
  }
  return label > 0;
}

bool IsBracketedIPv6(std::string_view text) {
  // The size of at least 4 leaves at least two characters between the brackets, so "[::]" is the
  // shortest text that passes.
  if (text.size() < 4 || text.front() != '[' || text.back() != ']') return false;
  const std::string_view inside = text.substr(1, text.size() - 2);
  // At least one colon is required so that "[1234]" is not taken for an address. Beyond that, only
  // the character set is checked: hex digits, colons and the dots of an IPv4 tail. Group counts
  // are not checked.
  if (inside.find(':') == std::string_view::npos) return false;
  for (char c : inside)
    if (!IsHexDigit(c) && c != ':' && c != '.') return false;
  return true;
}

// Any page may call the API, so every answer allows any origin; the
// server's own error answers carry the same, so a browser shows the status
// rather than a CORS failure.
const HttpHeaders& CorsHeaders() {
  // This static local is built once, on the first call. Every module and `HeadersOnEveryAnswer`
  // use the same set.
  static const HttpHeaders headers = {{kAllowOriginHeader, kAllowOrigin},
                                      {kAllowMethodsHeader, kAllowMethods},
                                      {kAllowHeadersHeader, kAllowHeaders}};
  return headers;
}

}  // namespace

bool IsPlainHostAndPort(std::string_view host) {
  if (host.empty() || host.size() > kMaxHostLength) return false;
  std::string_view address = host;
  std::string_view port;
  bool has_port = false;
  // The address ends at the first ']', and what follows must be empty or ":port". For example,
  // "[::1]:8080" gives "[::1]" and "8080", while "[::1]x" fails.
  if (host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    address = host.substr(0, close + 1);
    const std::string_view after = host.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      has_port = true;
      port = after.substr(1);
    }
    if (!IsBracketedIPv6(address)) return false;
  } else {
    // The first colon splits the text, so an unbracketed IPv6 address fails. "::1" leaves an empty
    // address, and "a:1:2" leaves the port "1:2", which `IsPort` rejects.
    const size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
      address = host.substr(0, colon);
      port = host.substr(colon + 1);
      has_port = true;
    }
    if (!IsHostName(address)) return false;
  }
  // A colon with nothing after it ("host:") fails, because `IsPort` refuses an empty port.
  return !has_port || IsPort(port);
}

TWebModule1::TWebModule1(TWebModuleShared& shared, HostState& state, const HttpRequest& request,
                         HttpResponse& response)
    : FState(state),
      Request(request),
      Response(response),
      DSHTTPWebDispatcher1(shared.sessions, state,
                           [this]() -> const TDSServerClass& { return DSServerClass1GetClass(); }),
      PageProducer1(shared.page_template,
                    [this](std::string_view name, std::string_view params, std::string& text) {
                      // Both lambdas capture `this`. The dispatcher and the producer that hold
                      // them are members, so they end with this module.
                      PageProducer1HTMLTag(name, params, text);
                    }) {}

void TWebModule1::HandleRequest() {
  // The CORS headers are set before either branch, so the REST answers and the page carry them
  // alike.
  WebModuleBeforeDispatch();
  const RequestTarget target = SplitTarget(Request.target);
  if (TDSHTTPWebDispatcher::Matches(target.path)) {
    DSHTTPWebDispatcher1.Dispatch(Request, target, Response);
    return;
  }
  // Every path the dispatcher does not match gets the page with status 200.
  WebActionItem1Action();
}

void TWebModule1::WebModuleBeforeDispatch() {
  for (auto& [name, value] : CorsHeaders()) Response.SetHeader(name, value);
}

const TDSServerClass& TWebModule1::DSServerClass1GetClass() {
  return CallerIDClass();
}

void TWebModule1::PageProducer1HTMLTag(std::string_view tag_name, std::string_view /*tag_params*/,
                                       std::string& replace_text) {
  // The tag name is compared ignoring ASCII case. Any other tag is replaced by empty text.
  if (!text::EqualsIgnoreAsciiCase(tag_name, kIPPortTag)) {
    replace_text.clear();
    return;
  }
  const std::string address = FState.CopyLocalIPAddress();
  const int32_t port = FState.ServicePort;
  if (!address.empty()) {
    replace_text = address + ":" + std::to_string(port);
    return;
  }
  // No Ethernet address (a wireless-only machine, or none): the page would
  // name an invalid URL and never update. The address the browser used
  // works instead, when it is plain enough to go into the script.
  const std::string host = Request.Header(kHostHeader);
  // The Host value is used as the browser sent it, port included. A missing or unusual value falls
  // through to the loopback form.
  if (IsPlainHostAndPort(host)) {
    replace_text = host;
    return;
  }
  replace_text =
      std::string(kLoopbackAddress) + ":" + std::to_string(static_cast<uint32_t>(port) & 0xFFFF);
}

void TWebModule1::WebActionItem1Action() {
  Response.status = 200;
  Response.SetHeader("Content-Type", kContentTypeHtml);
  Response.body = PageProducer1.Content();
}

WebRequestLayer::WebRequestLayer(HostState& state, std::shared_ptr<platform::Clock> clock,
                                 std::string_view page_template)
    : FState(state), FShared(std::move(clock), page_template) {}

HttpHeaders WebRequestLayer::HeadersOnEveryAnswer() const {
  return CorsHeaders();
}

void WebRequestLayer::Handle(const HttpRequest& request, HttpResponse& response) {
  // A new module is made per request. It holds references to `request` and `response`, so it is
  // used only within this call.
  TWebModule1 module(FShared, FState, request, response);
  module.HandleRequest();
}

}  // namespace zarvo::service
