// clock.h - the time source and the waits of the service.
//
// Everything that reads the time or waits goes through a Clock, so tests
// run the 8-second and 40-second rules, the login retries and the restart
// pause in milliseconds with a fake.
#pragma once

#include <chrono>
#include <memory>

#include "common/sync/stop_signal.h"
#include "common/time/local_date_time.h"

namespace zarvo::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // The current local civil time.
  virtual time::LocalDateTime Now() = 0;
  // A monotonic reading for measuring intervals.
  virtual std::chrono::steady_clock::time_point Monotonic() = 0;
  // Waits `d`, or less when `stop` is set meanwhile. True when the wait was
  // cut short by `stop`.
  virtual bool Sleep(std::chrono::milliseconds d, const sync::StopSignal* stop = nullptr) = 0;
};

// The machine's clock: monotonic time and waits are the same everywhere;
// each platform reads its own local time.
class SystemClockBase : public Clock {
 public:
  std::chrono::steady_clock::time_point Monotonic() override;
  bool Sleep(std::chrono::milliseconds d, const sync::StopSignal* stop = nullptr) override;
};

std::shared_ptr<Clock> SystemClock();

}  // namespace zarvo::platform
