// fake_device_threads.h - device monitor threads scripted for host tests.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "service/host/device_monitor_host.h"

namespace zarvo::fakes {

class FakeLibrary : public platform::DynamicLibrary {
 public:
  void* Resolve(const char*) override { return nullptr; }
};

// How the next monitors behave.
enum class DeviceBehaviour {
  EndAtOnce,        // the library could not be loaded
  AnswerThenEnd,    // the library answered, then the monitor ended
  RunUntilStopped,  // a working monitor
};

class FakeDeviceThread : public sync::WorkerThread {
 public:
  FakeDeviceThread(service::DeviceMonitorHost& host, DeviceBehaviour behaviour)
      : host_(host), behaviour_(behaviour) {}

 protected:
  void Execute() override {
    switch (behaviour_) {
      case DeviceBehaviour::EndAtOnce: return;
      case DeviceBehaviour::AnswerThenEnd:
        host_.SetDeviceLibrary(std::make_shared<FakeLibrary>());
        host_.State().DllAccessOK = true;
        return;
      case DeviceBehaviour::RunUntilStopped:
        host_.SetDeviceLibrary(std::make_shared<FakeLibrary>());
        StopRequest().WaitFor(std::chrono::minutes(5));
        return;
    }
  }

 private:
  service::DeviceMonitorHost& host_;
  DeviceBehaviour behaviour_;
};

class FakeDeviceThreadFactory : public service::DeviceThreadFactory {
 public:
  std::atomic<DeviceBehaviour> behaviour{DeviceBehaviour::RunUntilStopped};

  std::shared_ptr<sync::WorkerThread> CreateDeviceThread(
      service::DeviceMonitorHost& host) override {
    auto thread = std::make_shared<FakeDeviceThread>(host, behaviour.load());
    std::lock_guard lock(mutex_);
    created_.push_back(thread);
    return thread;
  }

  size_t CreatedCount() {
    std::lock_guard lock(mutex_);
    return created_.size();
  }
  std::shared_ptr<sync::WorkerThread> Created(size_t i) {
    std::lock_guard lock(mutex_);
    return created_.at(i).lock();
  }

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<sync::WorkerThread>> created_;
};

}  // namespace zarvo::fakes
