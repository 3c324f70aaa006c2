// fake_clock.cpp - time that moves only when a test or a wait moves it.
#include "tests/fakes/fake_clock.h"

namespace zarvo::fakes {

// Local time starts at `start` as serial milliseconds, while the monotonic time starts at zero, so
// Monotonic() counts from the steady clock's epoch.
FakeClock::FakeClock(time::LocalDateTime start) : FNowMs(time::SerialMilliseconds(start)) {}

time::LocalDateTime FakeClock::Now() {
  std::lock_guard lock(FMutex);
  return time::FromSerialMilliseconds(FNowMs);
}

std::chrono::steady_clock::time_point FakeClock::Monotonic() {
  std::lock_guard lock(FMutex);
  return std::chrono::steady_clock::time_point(std::chrono::milliseconds(FMonotonicMs));
}

// A stop already set returns true with nothing recorded and no time passing. Otherwise the wait is
// recorded and both clocks advance by d: Sleep(1500ms) from the default start moves Now() to
// 10:30:01.5. True comes back only if the stop was set meanwhile.
bool FakeClock::Sleep(std::chrono::milliseconds d, const sync::StopSignal* stop) {
  if (stop != nullptr && stop->IsSet()) return true;
  {
    std::lock_guard lock(FMutex);
    FSleeps.push_back(d);
    FNowMs += d.count();
    FMonotonicMs += d.count();
  }
  return stop != nullptr && stop->IsSet();
}

// Moves both clocks like Sleep, but leaves Sleeps() unchanged.
void FakeClock::Advance(std::chrono::milliseconds d) {
  std::lock_guard lock(FMutex);
  FNowMs += d.count();
  FMonotonicMs += d.count();
}

std::vector<std::chrono::milliseconds> FakeClock::Sleeps() const {
  std::lock_guard lock(FMutex);
  return FSleeps;
}

}  // namespace zarvo::fakes
