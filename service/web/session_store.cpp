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
    : FClock(std::move(clock)), FTimeout(timeout), FRandom(std::random_device{}()) {
  // A store always has at least one slot, so Create can always find or free one.
  const size_t capacity = std::max<size_t>(1, max_sessions);
  FSlots.resize(capacity);
  FFree.reserve(capacity);
  // Slots are pushed from the top down, so back() hands out slot 0 first.
  for (size_t i = capacity; i-- > 0;) FFree.push_back(static_cast<uint32_t>(i));
  // At most half full, so probe runs stay short.
  size_t index_size = 2;
  while (index_size < 2 * capacity) index_size *= 2;
  // The index size is the smallest power of two that is at least twice the capacity, with a
  // minimum of 2: 8192 slots give 16384 entries and 3 give 8. Because the size is a power of two,
  // a mask can replace the modulus.
  FIndex.assign(index_size, 0);
  FIndexMask = index_size - 1;
}

bool TDSSessionStore::ParseName(std::string_view name, Id& id) {
  if (name.size() != kNameLength) return false;
  uint64_t halves[2] = {0, 0};
  for (size_t i = 0; i < kNameLength; ++i) {
    const int v = HexValue(name[i]);
    if (v < 0) return false;
    // The first 16 digits build high and the last 16 build low, most significant first; lower-case
    // digits are rejected.
    halves[i / 16] = (halves[i / 16] << 4) | static_cast<uint64_t>(v);
  }
  id = Id{halves[0], halves[1]};
  return true;
}

std::string TDSSessionStore::NameOf(const Id& id) {
  std::string name(kNameLength, '0');
  uint64_t halves[2] = {id.high, id.low};
  // Digits are filled from the last one back, so the low nibble of low lands at the end and
  // leading zeros are kept.
  for (size_t i = kNameLength; i-- > 0;) {
    name[i] = kHexDigits[halves[i / 16] & 0xF];
    halves[i / 16] >>= 4;
  }
  return name;
}

uint32_t TDSSessionStore::Find(const Id& id) const {
  // Probing starts at the home position id.low & mask and stops at an empty entry. The index is
  // never more than half full, so an empty entry always ends the run.
  for (size_t at = id.low & FIndexMask; FIndex[at] != 0; at = (at + 1) & FIndexMask) {
    const uint32_t slot = FIndex[at] - 1;
    if (FSlots[slot].id == id) return slot;
  }
  return kNone;
}

void TDSSessionStore::IndexInsert(uint32_t slot) {
  size_t at = FSlots[slot].id.low & FIndexMask;
  while (FIndex[at] != 0) at = (at + 1) & FIndexMask;
  FIndex[at] = slot + 1;
}

void TDSSessionStore::IndexErase(uint32_t slot) {
  size_t hole = FSlots[slot].id.low & FIndexMask;
  while (FIndex[hole] != slot + 1) hole = (hole + 1) & FIndexMask;
  FIndex[hole] = 0;
  // Move later entries of the run back into the hole when their home
  // position allows, so every entry stays reachable from its home.
  for (size_t at = (hole + 1) & FIndexMask; FIndex[at] != 0; at = (at + 1) & FIndexMask) {
    const size_t home = FSlots[FIndex[at] - 1].id.low & FIndexMask;
    // This is true when home lies in the cyclic range (hole, at], where the entry must stay. With
    // mask 7, hole 2 and at 4, home 3 stays and home 1 moves into the hole.
    const bool home_after_hole =
        ((home - hole) & FIndexMask) <= ((at - hole) & FIndexMask) && home != hole;
    if (home_after_hole) continue;
    FIndex[hole] = FIndex[at];
    FIndex[at] = 0;
    hole = at;
  }
}

void TDSSessionStore::Unlink(uint32_t slot) {
  Slot& s = FSlots[slot];
  if (s.older != kNone)
    FSlots[s.older].newer = s.newer;
  else
    FOldest = s.newer;
  if (s.newer != kNone)
    FSlots[s.newer].older = s.older;
  else
    FNewest = s.older;
  s.older = s.newer = kNone;
}

void TDSSessionStore::LinkNewest(uint32_t slot) {
  Slot& s = FSlots[slot];
  s.older = FNewest;
  s.newer = kNone;
  if (FNewest != kNone)
    FSlots[FNewest].newer = slot;
  else
    FOldest = slot;
  FNewest = slot;
}

void TDSSessionStore::Remove(uint32_t slot) {
  // The index entry is erased first, while the slot still holds its id.
  IndexErase(slot);
  Unlink(slot);
  FFree.push_back(slot);
  --FCount;
}

void TDSSessionStore::CollectExpired(std::chrono::steady_clock::time_point now) {
  while (FOldest != kNone && now - FSlots[FOldest].last_used >= FTimeout) Remove(FOldest);
}

std::string TDSSessionStore::Create() {
  const auto now = FClock->Monotonic();
  std::lock_guard lock(FMutex);
  CollectExpired(now);
  if (FFree.empty()) Remove(FOldest);  // the ceiling: the least recently used goes
  const uint32_t slot = FFree.back();
  FFree.pop_back();
  Id id;
  do {
    id = Id{FRandom(), FRandom()};
  } while (Find(id) != kNone);
  FSlots[slot].id = id;
  FSlots[slot].last_used = now;
  IndexInsert(slot);
  LinkNewest(slot);
  ++FCount;
  return NameOf(id);
}

bool TDSSessionStore::Touch(std::string_view name) {
  Id id;
  // A name that does not parse returns false without taking the lock.
  if (!ParseName(name, id)) return false;
  const auto now = FClock->Monotonic();
  std::lock_guard lock(FMutex);
  // Expired sessions, this one included, are removed before the lookup, so an expired name is not
  // found and returns false.
  CollectExpired(now);
  const uint32_t slot = Find(id);
  if (slot == kNone) return false;
  FSlots[slot].last_used = now;
  Unlink(slot);
  LinkNewest(slot);
  return true;
}

int64_t TDSSessionStore::MillisecondsLeft(std::string_view name) {
  Id id;
  if (!ParseName(name, id)) return 0;
  const auto now = FClock->Monotonic();
  std::lock_guard lock(FMutex);
  const uint32_t slot = Find(id);
  if (slot == kNone) return 0;
  // Unlike Touch, this neither collects nor refreshes; a deadline already past is clamped to 0.
  const auto left = FSlots[slot].last_used + FTimeout - now;
  return std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count());
}

void TDSSessionStore::EndAll() {
  std::lock_guard lock(FMutex);
  while (FOldest != kNone) Remove(FOldest);
}

size_t TDSSessionStore::Count() {
  std::lock_guard lock(FMutex);
  return FCount;
}

}  // namespace zarvo::service
