// session_store.cpp - fixed slots in least-recently-used order and a
// linear-probing index on the random half of each session id.
#include "service/web/session_store.h"

#include <algorithm>

namespace zarvo::service {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr size_t kNameLength = 32;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

TDSSessionStore::TDSSessionStore(std::shared_ptr<platform::Clock> clock,
                                 std::chrono::milliseconds timeout, size_t max_sessions)
    : clock_(std::move(clock)), timeout_(timeout), random_(std::random_device{}()) {
  const size_t capacity = std::max<size_t>(1, max_sessions);
  slots_.resize(capacity);
  free_.reserve(capacity);
  for (size_t i = capacity; i-- > 0;) free_.push_back(static_cast<uint32_t>(i));
  // At most half full, so probe runs stay short.
  size_t index_size = 2;
  while (index_size < 2 * capacity) index_size *= 2;
  index_.assign(index_size, 0);
  index_mask_ = index_size - 1;
}

bool TDSSessionStore::ParseName(std::string_view name, Id& id) {
  if (name.size() != kNameLength) return false;
  uint64_t halves[2] = {0, 0};
  for (size_t i = 0; i < kNameLength; ++i) {
    const int v = HexValue(name[i]);
    if (v < 0) return false;
    halves[i / 16] = (halves[i / 16] << 4) | static_cast<uint64_t>(v);
  }
  id = Id{halves[0], halves[1]};
  return true;
}

std::string TDSSessionStore::NameOf(const Id& id) {
  std::string name(kNameLength, '0');
  uint64_t halves[2] = {id.high, id.low};
  for (size_t i = kNameLength; i-- > 0;) {
    name[i] = kHexDigits[halves[i / 16] & 0xF];
    halves[i / 16] >>= 4;
  }
  return name;
}

uint32_t TDSSessionStore::Find(const Id& id) const {
  for (size_t at = id.low & index_mask_; index_[at] != 0; at = (at + 1) & index_mask_) {
    const uint32_t slot = index_[at] - 1;
    if (slots_[slot].id == id) return slot;
  }
  return kNone;
}

void TDSSessionStore::IndexInsert(uint32_t slot) {
  size_t at = slots_[slot].id.low & index_mask_;
  while (index_[at] != 0) at = (at + 1) & index_mask_;
  index_[at] = slot + 1;
}

void TDSSessionStore::IndexErase(uint32_t slot) {
  size_t hole = slots_[slot].id.low & index_mask_;
  while (index_[hole] != slot + 1) hole = (hole + 1) & index_mask_;
  index_[hole] = 0;
  // Move later entries of the run back into the hole when their home
  // position allows, so every entry stays reachable from its home.
  for (size_t at = (hole + 1) & index_mask_; index_[at] != 0; at = (at + 1) & index_mask_) {
    const size_t home = slots_[index_[at] - 1].id.low & index_mask_;
    const bool home_after_hole =
        ((home - hole) & index_mask_) <= ((at - hole) & index_mask_) && home != hole;
    if (home_after_hole) continue;
    index_[hole] = index_[at];
    index_[at] = 0;
    hole = at;
  }
}

void TDSSessionStore::Unlink(uint32_t slot) {
  Slot& s = slots_[slot];
  if (s.older != kNone)
    slots_[s.older].newer = s.newer;
  else
    oldest_ = s.newer;
  if (s.newer != kNone)
    slots_[s.newer].older = s.older;
  else
    newest_ = s.older;
  s.older = s.newer = kNone;
}

void TDSSessionStore::LinkNewest(uint32_t slot) {
  Slot& s = slots_[slot];
  s.older = newest_;
  s.newer = kNone;
  if (newest_ != kNone)
    slots_[newest_].newer = slot;
  else
    oldest_ = slot;
  newest_ = slot;
}

void TDSSessionStore::Remove(uint32_t slot) {
  IndexErase(slot);
  Unlink(slot);
  free_.push_back(slot);
  --count_;
}

void TDSSessionStore::CollectExpired(std::chrono::steady_clock::time_point now) {
  while (oldest_ != kNone && now - slots_[oldest_].last_used >= timeout_) Remove(oldest_);
}

std::string TDSSessionStore::Create() {
  const auto now = clock_->Monotonic();
  std::lock_guard lock(mutex_);
  CollectExpired(now);
  if (free_.empty()) Remove(oldest_);  // the ceiling: the least recently used goes
  const uint32_t slot = free_.back();
  free_.pop_back();
  Id id;
  do {
    id = Id{random_(), random_()};
  } while (Find(id) != kNone);
  slots_[slot].id = id;
  slots_[slot].last_used = now;
  IndexInsert(slot);
  LinkNewest(slot);
  ++count_;
  return NameOf(id);
}

bool TDSSessionStore::Touch(std::string_view name) {
  Id id;
  if (!ParseName(name, id)) return false;
  const auto now = clock_->Monotonic();
  std::lock_guard lock(mutex_);
  CollectExpired(now);
  const uint32_t slot = Find(id);
  if (slot == kNone) return false;
  slots_[slot].last_used = now;
  Unlink(slot);
  LinkNewest(slot);
  return true;
}

int64_t TDSSessionStore::MillisecondsLeft(std::string_view name) {
  Id id;
  if (!ParseName(name, id)) return 0;
  const auto now = clock_->Monotonic();
  std::lock_guard lock(mutex_);
  const uint32_t slot = Find(id);
  if (slot == kNone) return 0;
  const auto left = slots_[slot].last_used + timeout_ - now;
  return std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count());
}

void TDSSessionStore::EndAll() {
  std::lock_guard lock(mutex_);
  while (oldest_ != kNone) Remove(oldest_);
}

size_t TDSSessionStore::Count() {
  std::lock_guard lock(mutex_);
  return count_;
}

}  // namespace zarvo::service
