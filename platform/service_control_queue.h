// service_control_queue.h - control requests waiting for the service
// thread.
//
// Each platform's request source (signals, the service control manager's
// handler) pushes; the one service thread pops and handles them in order.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/service_framework.h"

namespace zarvo::platform {

class ServiceControlQueue {
 public:
  void Push(ServiceControl c) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(c);
    }
    cv_.notify_one();
  }
  ServiceControl Pop() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return !queue_.empty(); });
    const ServiceControl c = queue_.front();
    queue_.pop_front();
    return c;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<ServiceControl> queue_;
};

}  // namespace zarvo::platform
