// session_store.h - the REST layer's sessions: named, expiring, bounded.
//
// Every REST call runs inside a session. A session expires a fixed time
// after its last request; the monitor page opens a new one with every poll
// (about twenty a second per open page), so the store also has a ceiling:
// past it the least recently used session is dropped, and a flood of new
// sessions costs bounded memory whatever the request rate. Time comes from
// the injected clock's monotonic reading. Safe for concurrent use.
#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/clock.h"

namespace zarvo::service {

inline constexpr std::chrono::milliseconds kSessionTimeout{1500};
inline constexpr size_t kMaxSessions = 8192;

class TDSSessionStore {
 public:
  explicit TDSSessionStore(std::shared_ptr<platform::Clock> clock,
                           std::chrono::milliseconds timeout = kSessionTimeout,
                           size_t max_sessions = kMaxSessions);

  // Opens a new session and returns its name.
  std::string Create();
  // Marks a request in the named session. False when no such session
  // exists or it has expired (an expired one is removed).
  bool Touch(std::string_view name);
  // Milliseconds before the named session expires (0 when it does not exist).
  int64_t MillisecondsLeft(std::string_view name);
  // Ends every session.
  void EndAll();
  // Sessions held, expired ones not yet collected included.
  size_t Count();

 private:
  struct Session {
    std::string name;
    std::chrono::steady_clock::time_point last_used;
  };
  using Order = std::list<Session>;  // least recently used first

  // Drops sessions from the front that have expired; mutex held.
  void CollectExpiredLocked(std::chrono::steady_clock::time_point now);
  std::string NewNameLocked();

  std::shared_ptr<platform::Clock> clock_;
  const std::chrono::milliseconds timeout_;
  const size_t max_sessions_;
  std::mutex mutex_;
  Order order_;
  std::unordered_map<std::string_view, Order::iterator> by_name_;
  std::mt19937_64 random_;
};

}  // namespace zarvo::service
