// device_monitor_host.h - what the device monitor and the threads it starts
// may ask of the service host.
#pragma once

#include <memory>
#include <string>

#include "common/sync/worker_thread.h"
#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "service/host/diagnostic_log.h"
#include "service/host/host_state.h"
#include "service/host/settings_readers.h"

namespace zarvo::service {

class DeviceMonitorHost {
 public:
  virtual ~DeviceMonitorHost() = default;

  virtual HostState& State() = 0;
  virtual DiagnosticLog& Log() = 0;
  virtual SettingsReaders& Settings() = 0;
  virtual platform::Clock& Clock() = 0;
  virtual std::string FindLocalIPAddress() = 0;

  // The loaded device library; the host releases its reference after the
  // device monitor has ended (or at a stop, when no monitor runs).
  virtual void SetDeviceLibrary(std::shared_ptr<platform::DynamicLibrary> library) = 0;

  // Records `thread` as the current status (call-history) upload thread
  // and starts it; a thread recorded before is asked to end. nullptr only
  // ends the old one.
  virtual void ReplaceStatusThread(std::shared_ptr<sync::WorkerThread> thread) = 0;
  virtual void ReplaceCallHistoryThread(std::shared_ptr<sync::WorkerThread> thread) = 0;
};

// Makes the device monitor thread; the host starts it and installs its end
// handler.
class DeviceThreadFactory {
 public:
  virtual ~DeviceThreadFactory() = default;
  virtual std::shared_ptr<sync::WorkerThread> CreateDeviceThread(DeviceMonitorHost& host) = 0;
};

}  // namespace zarvo::service
