// caller_id_service.h - the service module `TCallerID_Service`.
//
// Owns what lives for the whole process: the local HTTP server, the
// references of the worker threads and the device library, and the
// diagnostic log; it fills in the shared texts and flags, which the program
// builds and also hands to the web interface. Start and continue bring up
// the HTTP server and the device monitor; stop and pause bring them down
// without waiting for any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "common/service_name.h"
#include "common/sync/worker_thread.h"
#include "platform/clock.h"
#include "platform/network_adapters.h"
#include "platform/registry.h"
#include "platform/service_framework.h"
#include "service/host/device_monitor_host.h"
#include "service/http/http_server.h"

namespace zarvo::service {

struct ServiceDependencies {
  // The shared texts and flags; outlive the module and its threads.
  HostState* state = nullptr;
  platform::Registry* registry = nullptr;
  std::shared_ptr<platform::Clock> clock;
  platform::AdapterLister* adapters = nullptr;
  sync::ThreadRunner* threads = nullptr;
  DeviceThreadFactory* device_threads = nullptr;
  std::shared_ptr<WebInterface> web;
  std::string diagnostic_log_path;
  HttpServerLimits http_limits;
};

// `TCallerID_Service` - the service module: owns the server, the device monitor and the uploads.
class TCallerID_Service : public platform::ServiceModule, public DeviceMonitorHost {
 public:
  // Runs ServiceCreate.
  explicit TCallerID_Service(ServiceDependencies deps);
  ~TCallerID_Service() override;

  void StartServing();
  void StopServing();
  // End handler of a device monitor thread (main thread).
  void OnCallerIDTerminate(const sync::WorkerThread* ended);

  // platform::ServiceModule
  void ServiceStart() override { StartServing(); }
  void ServiceStop() override { StopServing(); }
  void ServicePause() override { StopServing(); }
  void ServiceContinue() override { StartServing(); }

  // DeviceMonitorHost
  HostState& State() override { return FState; }
  DiagnosticLog& Log() override { return FLog; }
  SettingsReaders& Settings() override { return FSettings; }
  platform::Clock& Clock() override { return *FClock; }
  std::string FindLocalIPAddress() override;
  void SetDeviceLibrary(std::shared_ptr<platform::DynamicLibrary> library) override;
  void ReplaceStatusThread(std::shared_ptr<sync::WorkerThread> thread) override;
  void ReplaceCallHistoryThread(std::shared_ptr<sync::WorkerThread> thread) override;

  // The error that interrupted creation, if any (empty otherwise).
  const std::string& CreateError() const { return FCreateError; }

  // For tests and the program's shutdown.
  HttpServer& Server() { return *FServer; }
  bool HasDeviceLibrary();
  std::shared_ptr<sync::WorkerThread> CurrentDeviceThread();
  std::shared_ptr<sync::WorkerThread> CurrentStatusThread();
  std::shared_ptr<sync::WorkerThread> CurrentCallHistoryThread();

 private:
  void ServiceCreate();
  // Starts a device monitor and records it; host lock held.
  void StartDeviceThreadLocked();
  // After the restart pause: replaces an ended device monitor if nothing
  // has changed meanwhile.
  void RestartDeviceThreadIfStillNeeded();

  ServiceDependencies FDeps;
  std::shared_ptr<platform::Clock> FClock;
  DiagnosticLog FLog;
  SettingsReaders FSettings;
  HostState& FState;
  std::unique_ptr<HttpServer> FServer;

  // Serialises StartServing, StopServing and OnCallerIDTerminate, and
  // guards the references below.
  std::mutex FHostLock;
  std::shared_ptr<sync::WorkerThread> FDeviceThread;
  std::shared_ptr<sync::WorkerThread> FStatusThread;
  std::shared_ptr<sync::WorkerThread> FCallHistoryThread;
  std::shared_ptr<sync::WorkerThread> FRestartTimer;
  std::shared_ptr<platform::DynamicLibrary> FDeviceLibrary;
  std::string FCreateError;
};

// The first Ethernet adapter's first IPv4 address that is neither empty
// nor "0.0.0.0"; empty text when there is none or the list is refused.
std::string FindLocalIPAddressIn(platform::AdapterLister& adapters);

}  // namespace zarvo::service
