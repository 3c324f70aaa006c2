// rest_dispatcher.cpp - verbs, sessions, the path split and the JSON
// envelopes of the REST layer.
#include "service/web/rest_dispatcher.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/json/compact_json.h"
#include "common/text/text.h"

namespace zarvo::service {
namespace {

constexpr char kContentTypeJson[] = "application/json";
constexpr char kContentTypeText[] = "text/plain";
constexpr char kUnsupportedCommandBefore[] = "Command ";
constexpr char kUnsupportedCommandAfter[] =
    " in request is not supported. Accepted commands are: GET, POST, PUT and DELETE";
constexpr char kSessionExpiredStatusText[] = "Session has expired";
constexpr char kSessionExpiredBody[] =
    "{\"SessionExpired\":\"The specified session has expired due to inactivity or was an "
    "invalid Session ID\"}";
constexpr char kPragmaHeader[] = "Pragma";
constexpr char kPragmaSession[] = "dssession=";
constexpr char kPragmaExpires[] = ",dssessionexpires=";
// These names are checked against each query pair. Names must match exactly, case included, and
// values are used as sent, with no percent-decoding.
constexpr std::array<std::string_view, 2> kSessionQueryNames{"SESSIONID", "sid"};

// Error texts of the REST layer itself.
constexpr char kNoClassAndMethod[] = "The request path does not name a server class and method";
constexpr char kClassNotFound[] = "Server class not found: ";
constexpr char kMethodNotFound[] = "Server method not found: ";
constexpr char kNoParameters[] = "Server methods take no parameters: ";

struct VerbMapping {
  std::string_view verb;
  std::string_view method_prefix;
};
// Dispatch compares verbs exactly, so "get" gets 501. The prefix is joined to the method name from
// the path, so POST .../CallerID/GetStatus asks the class for "updateGetStatus".
constexpr std::array<VerbMapping, 4> kVerbs{{
    {"GET", ""},
    {"POST", "update"},
    {"PUT", "accept"},
    {"DELETE", "cancel"},
}};

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The session a request names: its query parameter "SESSIONID" or "sid",
// else "dssession" in its Pragma header. nullopt when it names none.
std::optional<std::string> NamedSession(const HttpRequest& request, std::string_view query) {
  // The first pair whose name is SESSIONID or sid and whose value is not empty wins; a pair
  // without "=" is skipped.
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = pair.substr(0, eq);
    const std::string_view value = pair.substr(eq + 1);
    for (std::string_view wanted : kSessionQueryNames)
      if (name == wanted && !value.empty()) return std::string(value);
  }
  const std::string pragma = request.Header(kPragmaHeader);
  std::string_view rest = pragma;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view item = TrimBlanks(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    if (text::StartsWithIgnoreAsciiCase(item, kPragmaSession)) {
      // sizeof counts the terminating NUL, so subtracting 1 skips exactly the 10 characters of
      // "dssession=".
      const std::string_view value = TrimBlanks(item.substr(sizeof kPragmaSession - 1));
      if (!value.empty()) return std::string(value);
    }
  }
  return std::nullopt;
}

// The compact quoted form of a method's text. The texts change at most ten
// times a second while every open page asks for one twenty times a second,
// so each thread keeps the form of the last two texts it answered (status
// and history) and quotes again only after a change.
const std::string& QuotedCompact(const std::string& text) {
  struct Entry {
    bool used = false;
    std::string text;
    std::string quoted;
  };
  // The cache is per thread, so no lock is needed. Entries are replaced in turn, not by last use.
  thread_local std::array<Entry, 2> cache;
  thread_local size_t next = 0;
  for (const Entry& entry : cache)
    if (entry.used && entry.text == text) return entry.quoted;
  Entry& entry = cache[next];
  next = (next + 1) % cache.size();
  entry.used = true;
  entry.text = text;
  entry.quoted = json::QuoteCompact(text);
  // The returned reference points into the cache and stays valid only until a later call on this
  // thread overwrites that entry, so callers copy it at once.
  return entry.quoted;
}

void JsonAnswer(HttpResponse& response, int status, std::string body) {
  response.status = status;
  response.SetHeader("Content-Type", kContentTypeJson);
  response.body = std::move(body);
}

void ErrorAnswer(HttpResponse& response, std::string_view message) {
  // Every error becomes status 500, with the message as a quoted JSON string.
  JsonAnswer(response, 500, "{\"error\":" + json::QuoteCompact(message) + "}");
}

}  // namespace

RequestTarget SplitTarget(std::string_view target) {
  // Absolute form: drop the scheme and authority.
  if (const size_t scheme = target.find("://");
      scheme != std::string_view::npos && target.substr(0, 1) != "/") {
    const size_t path = target.find('/', scheme + 3);
    target = path == std::string_view::npos ? std::string_view("/") : target.substr(path);
  }
  const size_t q = target.find('?');
  if (q == std::string_view::npos) return {target, {}};
  // For example, "/Orvelle/x?sid=1" splits into "/Orvelle/x" and "sid=1"; both views point into
  // the caller's target.
  return {target.substr(0, q), target.substr(q + 1)};
}

bool TDSHTTPWebDispatcher::Matches(std::string_view path) {
  constexpr std::string_view mask = kRestPathMask;
  // The mask "Orvelle*" gives the prefix "Orvelle", so "/orvelle/..." matches, and so does
  // "/OrvelleX".
  constexpr std::string_view prefix = mask.substr(0, mask.size() - 1);  // before the "*"
  return path.starts_with('/') && text::StartsWithIgnoreAsciiCase(path.substr(1), prefix);
}

void TDSHTTPWebDispatcher::Dispatch(const HttpRequest& request, const RequestTarget& target,
                                    HttpResponse& response) {
  for (const auto& mapping : kVerbs) {
    if (request.method == mapping.verb) {
      CallInSession(request, mapping.method_prefix, target, response);
      return;
    }
  }
  response.status = 501;
  response.SetHeader("Content-Type", kContentTypeText);
  response.body = kUnsupportedCommandBefore + request.method + kUnsupportedCommandAfter;
}

void TDSHTTPWebDispatcher::CallInSession(const HttpRequest& request, std::string_view method_prefix,
                                         const RequestTarget& target, HttpResponse& response) {
  std::string session;
  if (auto named = NamedSession(request, target.query)) {
    if (!FSessions.Touch(*named)) {
      response.status = 403;
      response.reason = kSessionExpiredStatusText;
      response.SetHeader("Content-Type", kContentTypeJson);
      response.body = kSessionExpiredBody;
      return;
    }
    session = std::move(*named);
  } else {
    session = FSessions.Create();
  }

  try {
    // "/" + DS context + REST context, then class "/" method.
    static const std::string context = std::string("/") + kDSContext + kRESTContext;
    if (!text::StartsWithIgnoreAsciiCase(target.path, context))
      throw std::runtime_error(kNoClassAndMethod);
    // For example, "/Orvelle/Tamsk/CallerID/GetStatus" leaves "CallerID/GetStatus". An empty class
    // name, a missing slash or a trailing slash all fail the next check.
    std::string_view rest = target.path.substr(context.size());
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == rest.size())
      throw std::runtime_error(kNoClassAndMethod);
    const std::string_view class_name = rest.substr(0, slash);
    std::string_view method = rest.substr(slash + 1);
    // Anything after a further "/" counts as parameters, even an empty one as in
    // "CallerID/GetStatus/", and is refused at the check below.
    const size_t extra = method.find('/');
    const bool has_parameters = extra != std::string_view::npos;
    if (has_parameters) method = method.substr(0, extra);

    // The class is fetched anew for each request, and its name is compared without regard to case.
    const TDSServerClass& server_class = FGetClass();
    if (!text::EqualsIgnoreAsciiCase(class_name, server_class.ClassName()))
      throw std::runtime_error(kClassNotFound + std::string(class_name));
    const std::string method_name = std::string(method_prefix) + std::string(method);
    auto full_name = [&] { return std::string(server_class.ClassName()) + "." + method_name; };
    if (has_parameters) throw std::runtime_error(kNoParameters + full_name());
    std::optional<std::string> result;
    if (!method.empty()) result = server_class.Invoke(method_name, FState);
    if (!result) throw std::runtime_error(kMethodNotFound + full_name());

    const std::string& quoted = QuotedCompact(*result);
    std::string body;
    // 13 is the length of "{\"result\":[" (11) plus "]}" (2).
    body.reserve(quoted.size() + 13);
    body += "{\"result\":[";
    body += quoted;
    body += "]}";
    JsonAnswer(response, 200, std::move(body));
  } catch (const std::exception& e) {
    ErrorAnswer(response, e.what());
  }
  // The header is set on success and on error alike. The time left is read after the call, so a
  // fresh or touched session reports about the full timeout.
  response.SetHeader(kPragmaHeader, kPragmaSession + session + kPragmaExpires +
                                        std::to_string(FSessions.MillisecondsLeft(session)));
}

}  // namespace zarvo::service
