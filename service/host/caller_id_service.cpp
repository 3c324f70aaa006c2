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
      : clock_(clock), when_due_(std::move(when_due)) {}

 protected:
  void Execute() override {
    if (!clock_.Sleep(kDeviceRestartPause, &StopRequest())) when_due_();
  }

 private:
  platform::Clock& clock_;
  std::function<void()> when_due_;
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
    : deps_(std::move(deps)),
      clock_(deps_.clock),
      log_(clock_),
      settings_(*deps_.registry, log_),
      state_(*deps_.state) {
  ServiceCreate();
}

TCallerID_Service::~TCallerID_Service() {
  if (FServer) FServer->Deactivate();
}

void TCallerID_Service::ServiceCreate() {
  log_.OpenAtCreation(deps_.diagnostic_log_path);
  FServer = std::make_unique<HttpServer>(deps_.web, deps_.http_limits);
  try {
    state_.CallHistoryFilePath = settings_.CallHistoryFilePath();
    state_.Publish("", "");
  } catch (const std::exception& e) {
    // The module lives on without a history file; the error goes to the
    // event log like any error during creation.
    create_error_ = e.what();
  }
  log_.WriteWithTime(kLineCreate);
}

void TCallerID_Service::StartServing() {
  std::lock_guard lock(host_lock_);
  if (FServer->Active()) return;
  const int32_t port = settings_.Port();
  state_.ServicePort = port;
  FServer->SetPort(static_cast<uint16_t>(static_cast<uint32_t>(port) & 0xFFFF));
  FServer->Activate();
  state_.ServiceStopping = false;
  // Set before the monitor starts, so its first publication can never be
  // overwritten by the placeholder.
  {
    std::lock_guard model(state_.ModelLock);
    state_.StatusText = kInitializingText;
  }
  StartDeviceThreadLocked();
  log_.WriteWithTime(kLineStart);
}

void TCallerID_Service::StopServing() {
  std::lock_guard lock(host_lock_);
  state_.ServiceStopping = true;
  if (deps_.web) deps_.web->EndAllSessions();
  FServer->Deactivate();
  if (device_thread_) device_thread_->Terminate();
  if (status_thread_) status_thread_->Terminate();
  if (call_history_thread_) call_history_thread_->Terminate();
  if (restart_timer_) restart_timer_->Terminate();
  // With a monitor still running, the library goes when it has ended.
  if (!device_thread_) device_library_.reset();
  if (log_.IsOn()) {
    log_.WriteWithTime(kLineStop);
    log_.Close();
  }
}

void TCallerID_Service::StartDeviceThreadLocked() {
  auto thread = deps_.device_threads->CreateDeviceThread(*this);
  const sync::WorkerThread* raw = thread.get();
  thread->SetOnTerminate([this, raw] { OnCallerIDTerminate(raw); });
  device_thread_ = thread;
  deps_.threads->Start(std::move(thread));
}

void TCallerID_Service::OnCallerIDTerminate(const sync::WorkerThread* ended) {
  std::lock_guard lock(host_lock_);
  // An older monitor that ends after a newer one was started owns none of
  // the current references.
  if (device_thread_.get() != ended) return;
  device_thread_->Terminate();
  device_thread_.reset();
  if (call_history_thread_) {
    call_history_thread_->Terminate();
    call_history_thread_.reset();
  }
  device_library_.reset();
  if (!state_.ServiceStopping && !state_.DllAccessOK) {
    restart_timer_ = std::make_shared<DeviceRestartTimer>(
        *clock_, [this] { RestartDeviceThreadIfStillNeeded(); });
    deps_.threads->Start(restart_timer_);
  }
}

void TCallerID_Service::RestartDeviceThreadIfStillNeeded() {
  std::lock_guard lock(host_lock_);
  // A stop or pause meanwhile counts as a stop; a continue meanwhile has
  // started its own monitor.
  if (state_.ServiceStopping || state_.DllAccessOK || device_thread_) return;
  StartDeviceThreadLocked();
}

std::string TCallerID_Service::FindLocalIPAddress() {
  return FindLocalIPAddressIn(*deps_.adapters);
}

void TCallerID_Service::SetDeviceLibrary(std::shared_ptr<platform::DynamicLibrary> library) {
  std::lock_guard lock(host_lock_);
  device_library_ = std::move(library);
}

void TCallerID_Service::ReplaceStatusThread(std::shared_ptr<sync::WorkerThread> thread) {
  std::lock_guard lock(host_lock_);
  if (status_thread_) status_thread_->Terminate();
  status_thread_ = thread;
  if (thread) deps_.threads->Start(std::move(thread));
}

void TCallerID_Service::ReplaceCallHistoryThread(std::shared_ptr<sync::WorkerThread> thread) {
  std::lock_guard lock(host_lock_);
  if (call_history_thread_) call_history_thread_->Terminate();
  call_history_thread_ = thread;
  if (thread) deps_.threads->Start(std::move(thread));
}

bool TCallerID_Service::HasDeviceLibrary() {
  std::lock_guard lock(host_lock_);
  return device_library_ != nullptr;
}

std::shared_ptr<sync::WorkerThread> TCallerID_Service::CurrentDeviceThread() {
  std::lock_guard lock(host_lock_);
  return device_thread_;
}

std::shared_ptr<sync::WorkerThread> TCallerID_Service::CurrentStatusThread() {
  std::lock_guard lock(host_lock_);
  return status_thread_;
}

std::shared_ptr<sync::WorkerThread> TCallerID_Service::CurrentCallHistoryThread() {
  std::lock_guard lock(host_lock_);
  return call_history_thread_;
}

}  // namespace zarvo::service
