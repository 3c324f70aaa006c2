// fake_device_threads.h - device monitor threads scripted for host tests.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "service/host/device_monitor_host.h"

namespace zarvo::fakes {

// Resolve finds no symbol; the library only has to exist so the fake thread can hand it to the
// host.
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

// Plays one of the three scripted monitor lives, chosen when the thread is constructed.
class FakeDeviceThread : public sync::WorkerThread {
 public:
  FakeDeviceThread(service::DeviceMonitorHost& host, DeviceBehaviour behaviour)
      : FHost(host), FBehaviour(behaviour) {}

 protected:
  void Execute() override {
    switch (FBehaviour) {
      case DeviceBehaviour::EndAtOnce: return;
      case DeviceBehaviour::AnswerThenEnd:
        FHost.SetDeviceLibrary(std::make_shared<FakeLibrary>());
        // Besides handing over a library, this path also sets DllAccessOK in the host's shared
        // state before the thread ends.
        FHost.State().DllAccessOK = true;
        return;
      case DeviceBehaviour::RunUntilStopped:
        FHost.SetDeviceLibrary(std::make_shared<FakeLibrary>());
        // Ends once a stop is requested, or after five minutes if none comes.
        StopRequest().WaitFor(std::chrono::minutes(5));
        return;
    }
  }

 private:
  service::DeviceMonitorHost& FHost;
  DeviceBehaviour FBehaviour;
};

class FakeDeviceThreadFactory : public service::DeviceThreadFactory {
 public:
  // Atomic so a test can change it while the host creates threads on another thread; each new
  // thread takes the value read at its creation.
  std::atomic<DeviceBehaviour> behaviour{DeviceBehaviour::RunUntilStopped};

  std::shared_ptr<sync::WorkerThread> CreateDeviceThread(
      service::DeviceMonitorHost& host) override {
    auto thread = std::make_shared<FakeDeviceThread>(host, behaviour.load());
    std::lock_guard lock(FMutex);
    FCreated.push_back(thread);
    return thread;
  }

  size_t CreatedCount() {
    std::lock_guard lock(FMutex);
    return FCreated.size();
  }
  std::shared_ptr<sync::WorkerThread> Created(size_t i) {
    std::lock_guard lock(FMutex);
    return FCreated.at(i).lock();
  }

 private:
  std::mutex FMutex;
  // Weak pointers, so the factory never keeps a thread alive: Created returns null once the host
  // has dropped that thread, and at() throws for an index past the count.
  std::vector<std::weak_ptr<sync::WorkerThread>> FCreated;
};

}  // namespace zarvo::fakes
