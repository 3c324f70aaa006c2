// fake_clock.h - a clock whose time moves only when told to.
//
// Sleep() returns at once and moves the time on by the wait (or returns
// true at once when the stop signal is set), so waits of seconds run in
// microseconds and a test sees exactly which waits were made.
#pragma once

#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace zarvo::fakes {

class FakeClock : public platform::Clock {
 public:
  explicit FakeClock(time::LocalDateTime start = {2026, 12, 15, 10, 30, 0, 0});

  time::LocalDateTime Now() override;
  std::chrono::steady_clock::time_point Monotonic() override;
  bool Sleep(std::chrono::milliseconds d, const sync::StopSignal* stop = nullptr) override;

  void Advance(std::chrono::milliseconds d);
  std::vector<std::chrono::milliseconds> Sleeps() const;

 private:
  mutable std::mutex FMutex;
  int64_t FNowMs;  // serial milliseconds of local time
  int64_t FMonotonicMs = 0;
  std::vector<std::chrono::milliseconds> FSleeps;
};

}  // namespace zarvo::fakes
