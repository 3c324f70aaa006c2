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
      std::lock_guard lock(FMutex);
      FQueue.push_back(c);
    }
    FCv.notify_one();
  }
  ServiceControl Pop() {
    std::unique_lock lock(FMutex);
    FCv.wait(lock, [this] { return !FQueue.empty(); });
    const ServiceControl c = FQueue.front();
    FQueue.pop_front();
    return c;
  }

 private:
  std::mutex FMutex;
  std::condition_variable FCv;
  std::deque<ServiceControl> FQueue;
};

}  // namespace zarvo::platform
