// session_store.h - the REST layer's sessions: named, expiring, bounded.
//
// Every REST call runs inside a session. A session expires a fixed time
// after its last request; the monitor page opens a new one with every poll
// (about twenty a second per open page), so the store also has a ceiling:
// past it the least recently used session is dropped, and a flood of new
// sessions costs bounded memory whatever the request rate. Time comes from
// the injected clock's monotonic reading. Safe for concurrent use.
//
// Storage is fixed at construction: a slot per session, linked in order of
// last use, and an open-addressing index on the session's random id, so
// opening, touching and expiring allocate nothing and stay cheap at the
// rate a page polls.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace zarvo::service {

inline constexpr std::chrono::milliseconds kSessionTimeout{1500};
inline constexpr size_t kMaxSessions = 8192;

// `TDSSessionStore` - the REST sessions and their limit.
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
  static constexpr uint32_t kNone = UINT32_MAX;

  struct Id {
    uint64_t high = 0;
    uint64_t low = 0;
    bool operator==(const Id&) const = default;
  };
  struct Slot {
    Id id;
    std::chrono::steady_clock::time_point last_used;
    uint32_t older = kNone;  // links in order of last use
    uint32_t newer = kNone;
  };

  // A name is the id as 32 upper-case hex digits; anything else names no
  // session we gave out.
  static bool ParseName(std::string_view name, Id& id);
  static std::string NameOf(const Id& id);

  // All below with the mutex held.
  uint32_t Find(const Id& id) const;  // slot, or kNone
  void IndexInsert(uint32_t slot);
  void IndexErase(uint32_t slot);
  void Unlink(uint32_t slot);
  void LinkNewest(uint32_t slot);
  void Remove(uint32_t slot);
  void CollectExpired(std::chrono::steady_clock::time_point now);

  std::shared_ptr<platform::Clock> FClock;
  const std::chrono::milliseconds FTimeout;
  std::mutex FMutex;
  std::vector<Slot> FSlots;
  std::vector<uint32_t> FFree;   // unused slots
  std::vector<uint32_t> FIndex;  // slot + 1 per entry, 0 when empty
  size_t FIndexMask = 0;
  uint32_t FOldest = kNone;
  uint32_t FNewest = kNone;
  size_t FCount = 0;
  std::mt19937_64 FRandom;
};

}  // namespace zarvo::service
