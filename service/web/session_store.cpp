// session_store.cpp - sessions in least-recently-used order with an index
// by name, so opening, touching and expiring each cost constant time.
#include "service/web/session_store.h"

namespace zarvo::service {

TDSSessionStore::TDSSessionStore(std::shared_ptr<platform::Clock> clock,
                                 std::chrono::milliseconds timeout, size_t max_sessions)
    : clock_(std::move(clock)),
      timeout_(timeout),
      max_sessions_(max_sessions < 1 ? 1 : max_sessions),
      random_(std::random_device{}()) {}

std::string TDSSessionStore::NewNameLocked() {
  // Two random 64-bit halves as 32 upper-case hex digits: names are not
  // guessable from one another, and a clash is practically impossible (it
  // is still checked).
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name(32, '0');
  do {
    for (int half = 0; half < 2; ++half) {
      uint64_t bits = random_();
      for (int i = 0; i < 16; ++i, bits >>= 4) name[half * 16 + i] = kHex[bits & 0xF];
    }
  } while (by_name_.contains(name));
  return name;
}

void TDSSessionStore::CollectExpiredLocked(std::chrono::steady_clock::time_point now) {
  while (!order_.empty() && now - order_.front().last_used >= timeout_) {
    by_name_.erase(order_.front().name);
    order_.pop_front();
  }
}

std::string TDSSessionStore::Create() {
  const auto now = clock_->Monotonic();
  std::lock_guard lock(mutex_);
  CollectExpiredLocked(now);
  while (order_.size() >= max_sessions_) {
    by_name_.erase(order_.front().name);
    order_.pop_front();
  }
  order_.push_back(Session{NewNameLocked(), now});
  auto it = std::prev(order_.end());
  by_name_.emplace(it->name, it);
  return it->name;
}

bool TDSSessionStore::Touch(std::string_view name) {
  const auto now = clock_->Monotonic();
  std::lock_guard lock(mutex_);
  CollectExpiredLocked(now);
  auto found = by_name_.find(name);
  if (found == by_name_.end()) return false;
  found->second->last_used = now;
  order_.splice(order_.end(), order_, found->second);
  return true;
}

int64_t TDSSessionStore::MillisecondsLeft(std::string_view name) {
  const auto now = clock_->Monotonic();
  std::lock_guard lock(mutex_);
  auto found = by_name_.find(name);
  if (found == by_name_.end()) return 0;
  const auto left = found->second->last_used + timeout_ - now;
  return std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count());
}

void TDSSessionStore::EndAll() {
  std::lock_guard lock(mutex_);
  by_name_.clear();
  order_.clear();
}

size_t TDSSessionStore::Count() {
  std::lock_guard lock(mutex_);
  return order_.size();
}

}  // namespace zarvo::service
