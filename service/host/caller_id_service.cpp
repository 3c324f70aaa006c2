// caller_id_service.cpp - service creation, start, stop and the end
// handlers of the worker threads.
#include "service/host/caller_id_service.h"

#include <chrono>

namespace zarvo::service {
namespace {

constexpr char kLineCreate[] = "Service Create : ";
constexpr char kLineStart[] = "Service Start : ";
constexpr char kLineStop[] = "Service Stop : ";

// While the device library has never answered, an ended device monitor is
// replaced after this pause: an immediate restart would spin a core and
// flood the trace file.
constexpr std::chrono::milliseconds kDeviceRestartPause{1000};

class DeviceRestartTimer : public sync::WorkerThread {
 public:
  DeviceRestartTimer(platform::Clock& clock, std::function<void()> when_due)
      : FClock(clock), FWhenDue(std::move(when_due)) {}

 protected:
  void Execute() override {
    if (!FClock.Sleep(kDeviceRestartPause, &StopRequest())) FWhenDue();
  }

 private:
  platform::Clock& FClock;
  std::function<void()> FWhenDue;
};

}  // namespace

std::string FindLocalIPAddressIn(platform::AdapterLister& adapters) {
  const auto list = adapters.List();
  if (!list) return {};
  for (const auto& adapter : *list) {
    if (adapter.type == platform::kAdapterTypeEthernet && !adapter.first_ipv4.empty() &&
        adapter.first_ipv4 != "0.0.0.0")
      return adapter.first_ipv4;
  }
  return {};
}

TCallerID_Service::TCallerID_Service(ServiceDependencies deps)
    : FDeps(std::move(deps)),
      FClock(FDeps.clock),
      FLog(FClock),
      FSettings(*FDeps.registry, FLog),
      FState(*FDeps.state) {
  ServiceCreate();
}

TCallerID_Service::~TCallerID_Service() {
  if (FServer) FServer->Deactivate();
}

void TCallerID_Service::ServiceCreate() {
  FLog.OpenAtCreation(FDeps.diagnostic_log_path);
  FServer = std::make_unique<HttpServer>(FDeps.web, FDeps.http_limits);
  try {
    FState.CallHistoryFilePath = FSettings.CallHistoryFilePath();
    FState.Publish("", "");
  } catch (const std::exception& e) {
    // The module lives on without a history file; the error goes to the
    // event log like any error during creation.
    FCreateError = e.what();
  }
  FLog.WriteWithTime(kLineCreate);
}

void TCallerID_Service::StartServing() {
  std::lock_guard lock(FHostLock);
  if (FServer->Active()) return;
  const int32_t port = FSettings.Port();
  FState.ServicePort = port;
  FServer->SetPort(static_cast<uint16_t>(static_cast<uint32_t>(port) & 0xFFFF));
  FServer->Activate();
  FState.ServiceStopping = false;
  // Set before the monitor starts, so its first publication can never be
  // overwritten by the placeholder.
  {
    std::lock_guard model(FState.ModelLock);
    FState.StatusText = kInitializingText;
  }
  StartDeviceThreadLocked();
  FLog.WriteWithTime(kLineStart);
}

void TCallerID_Service::StopServing() {
  std::lock_guard lock(FHostLock);
  FState.ServiceStopping = true;
  if (FDeps.web) FDeps.web->EndAllSessions();
  FServer->Deactivate();
  if (FDeviceThread) FDeviceThread->Terminate();
  if (FStatusThread) FStatusThread->Terminate();
  if (FCallHistoryThread) FCallHistoryThread->Terminate();
  if (FRestartTimer) FRestartTimer->Terminate();
  // With a monitor still running, the library goes when it has ended.
  if (!FDeviceThread) FDeviceLibrary.reset();
  if (FLog.IsOn()) {
    FLog.WriteWithTime(kLineStop);
    FLog.Close();
  }
}

void TCallerID_Service::StartDeviceThreadLocked() {
  auto thread = FDeps.device_threads->CreateDeviceThread(*this);
  const sync::WorkerThread* raw = thread.get();
  thread->SetOnTerminate([this, raw] { OnCallerIDTerminate(raw); });
  FDeviceThread = thread;
  FDeps.threads->Start(std::move(thread));
}

void TCallerID_Service::OnCallerIDTerminate(const sync::WorkerThread* ended) {
  std::lock_guard lock(FHostLock);
  // An older monitor that ends after a newer one was started owns none of
  // the current references.
  if (FDeviceThread.get() != ended) return;
  FDeviceThread->Terminate();
  FDeviceThread.reset();
  if (FCallHistoryThread) {
    FCallHistoryThread->Terminate();
    FCallHistoryThread.reset();
  }
  FDeviceLibrary.reset();
  if (!FState.ServiceStopping && !FState.DllAccessOK) {
    FRestartTimer = std::make_shared<DeviceRestartTimer>(
        *FClock, [this] { RestartDeviceThreadIfStillNeeded(); });
    FDeps.threads->Start(FRestartTimer);
  }
}

void TCallerID_Service::RestartDeviceThreadIfStillNeeded() {
  std::lock_guard lock(FHostLock);
  // A stop or pause meanwhile counts as a stop; a continue meanwhile has
  // started its own monitor.
  if (FState.ServiceStopping || FState.DllAccessOK || FDeviceThread) return;
  StartDeviceThreadLocked();
}

std::string TCallerID_Service::FindLocalIPAddress() {
  return FindLocalIPAddressIn(*FDeps.adapters);
}

void TCallerID_Service::SetDeviceLibrary(std::shared_ptr<platform::DynamicLibrary> library) {
  std::lock_guard lock(FHostLock);
  FDeviceLibrary = std::move(library);
}

void TCallerID_Service::ReplaceStatusThread(std::shared_ptr<sync::WorkerThread> thread) {
  std::lock_guard lock(FHostLock);
  if (FStatusThread) FStatusThread->Terminate();
  FStatusThread = thread;
  if (thread) FDeps.threads->Start(std::move(thread));
}

void TCallerID_Service::ReplaceCallHistoryThread(std::shared_ptr<sync::WorkerThread> thread) {
  std::lock_guard lock(FHostLock);
  if (FCallHistoryThread) FCallHistoryThread->Terminate();
  FCallHistoryThread = thread;
  if (thread) FDeps.threads->Start(std::move(thread));
}

bool TCallerID_Service::HasDeviceLibrary() {
  std::lock_guard lock(FHostLock);
  return FDeviceLibrary != nullptr;
}

std::shared_ptr<sync::WorkerThread> TCallerID_Service::CurrentDeviceThread() {
  std::lock_guard lock(FHostLock);
  return FDeviceThread;
}

std::shared_ptr<sync::WorkerThread> TCallerID_Service::CurrentStatusThread() {
  std::lock_guard lock(FHostLock);
  return FStatusThread;
}

std::shared_ptr<sync::WorkerThread> TCallerID_Service::CurrentCallHistoryThread() {
  std::lock_guard lock(FHostLock);
  return FCallHistoryThread;
}

}  // namespace zarvo::service
