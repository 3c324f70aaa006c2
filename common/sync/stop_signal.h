// stop_signal.h - a flag that cuts waits short.
//
// Waits that a stop request must end early wait on this, never on a plain
// sleep. Once set it stays set.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zarvo::sync {

class StopSignal {
 public:
  void Set() {
    {
      std::lock_guard lock(FMutex);
      FSet = true;
    }
    FCv.notify_all();
  }
  bool IsSet() const {
    std::lock_guard lock(FMutex);
    return FSet;
  }
  // Waits up to `d`; true when the signal is (or becomes) set.
  bool WaitFor(std::chrono::milliseconds d) const {
    std::unique_lock lock(FMutex);
    return FCv.wait_for(lock, d, [this] { return FSet; });
  }

 private:
  mutable std::mutex FMutex;
  mutable std::condition_variable FCv;
  bool FSet = false;
};

}  // namespace zarvo::sync
