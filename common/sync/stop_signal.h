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
      std::lock_guard lock(mutex_);
      set_ = true;
    }
    cv_.notify_all();
  }
  bool IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
  }
  // Waits up to `d`; true when the signal is (or becomes) set.
  bool WaitFor(std::chrono::milliseconds d) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, d, [this] { return set_; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  bool set_ = false;
};

}  // namespace zarvo::sync
