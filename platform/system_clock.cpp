// system_clock.cpp - the parts of the machine's clock every platform shares.
#include <thread>

#include "platform/clock.h"

namespace zarvo::platform {

std::chrono::steady_clock::time_point SystemClockBase::Monotonic() {
  return std::chrono::steady_clock::now();
}

bool SystemClockBase::Sleep(std::chrono::milliseconds d, const sync::StopSignal* stop) {
  if (stop != nullptr) return stop->WaitFor(d);
  std::this_thread::sleep_for(d);
  return false;
}

}  // namespace zarvo::platform
