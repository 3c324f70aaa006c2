// thread_caller_id.h - `TThreadCallerID`, the device monitor thread.
//
// The thread loads the device library, lets it answer its version call,
// and then runs the monitor's passes with a 100 ms wait between them until
// it is asked to end. All telephone logic lives in DeviceMonitor; this is
// the thin loop around it. The factory is what the service host calls to
// make a monitor; the host installs the end handler and starts it.
#pragma once

#include <functional>
#include <memory>

#include "common/sync/worker_thread.h"
#include "platform/dynamic_library.h"
#include "platform/guid.h"
#include "platform/whole_files.h"
#include "service/host/device_monitor_host.h"
#include "service/uplink/uplink.h"

namespace zarvo::service {

// Makes the uplink one monitor run hands its events and uploads to.
using UplinkFactory = std::function<std::unique_ptr<Uplink>(DeviceMonitorHost&)>;

struct DeviceMonitorParts {
  std::shared_ptr<platform::LibraryLoader> loader;
  std::shared_ptr<platform::GuidGenerator> guids;
  UplinkFactory uplinks;
  std::shared_ptr<platform::WholeFileWriter> files;
};

// `TThreadCallerID` - the device monitor thread: polls the device library, publishes its state.
class TThreadCallerID : public sync::WorkerThread {
 public:
  TThreadCallerID(DeviceMonitorHost& host, DeviceMonitorParts parts);

 protected:
  void Execute() override;

 private:
  DeviceMonitorHost& FHost;
  DeviceMonitorParts FParts;
};

class CallerIDThreadFactory : public DeviceThreadFactory {
 public:
  explicit CallerIDThreadFactory(DeviceMonitorParts parts) : FParts(std::move(parts)) {}
  std::shared_ptr<sync::WorkerThread> CreateDeviceThread(DeviceMonitorHost& host) override {
    return std::make_shared<TThreadCallerID>(host, FParts);
  }

 private:
  DeviceMonitorParts FParts;
};

}  // namespace zarvo::service
