// fake_clock.cpp - time that moves only when a test or a wait moves it.
#include "tests/fakes/fake_clock.h"

namespace zarvo::fakes {

FakeClock::FakeClock(time::LocalDateTime start) : now_ms_(time::SerialMilliseconds(start)) {}

time::LocalDateTime FakeClock::Now() {
  std::lock_guard lock(mutex_);
  return time::FromSerialMilliseconds(now_ms_);
}

std::chrono::steady_clock::time_point FakeClock::Monotonic() {
  std::lock_guard lock(mutex_);
  return std::chrono::steady_clock::time_point(std::chrono::milliseconds(monotonic_ms_));
}

bool FakeClock::Sleep(std::chrono::milliseconds d, const sync::StopSignal* stop) {
  if (stop != nullptr && stop->IsSet()) return true;
  {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(d);
    now_ms_ += d.count();
    monotonic_ms_ += d.count();
  }
  return stop != nullptr && stop->IsSet();
}

void FakeClock::Advance(std::chrono::milliseconds d) {
  std::lock_guard lock(mutex_);
  now_ms_ += d.count();
  monotonic_ms_ += d.count();
}

std::vector<std::chrono::milliseconds> FakeClock::Sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

}  // namespace zarvo::fakes
