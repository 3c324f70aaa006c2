// service_manager_win.cpp - the service control manager, for the setup.
//
// Each call returns the system's error number (0 on success), which the
// installer compares with the Windows codes it expects (1061, 1062, ...).
#include <windows.h>

#include "platform/service_manager.h"
#include "platform/win32/win32_text.h"

namespace zarvo::platform {
namespace {

// Reads the calling thread's last error as a long, the type every method here reports in; it must
// be called right after the failed system call.
long LastError() {
  return static_cast<long>(::GetLastError());
}

// The system's state number passes unchanged into ServiceState; only state, check point and wait
// hint are copied.
void CopyStatus(const SERVICE_STATUS& from, ServiceStatus& to) {
  to.state = static_cast<ServiceState>(from.dwCurrentState);
  to.checkpoint = from.dwCheckPoint;
  to.wait_hint_ms = from.dwWaitHint;
}

class WindowsService : public ServiceHandle {
 public:
  explicit WindowsService(SC_HANDLE service) : FService(service) {}
  ~WindowsService() override { ::CloseServiceHandle(FService); }

  // On failure the status is left untouched and only the error number is returned.
  long QueryStatus(ServiceStatus& status) override {
    SERVICE_STATUS s{};
    if (!::QueryServiceStatus(FService, &s)) return LastError();
    CopyStatus(s, status);
    return kErrorSuccess;
  }

  long ControlStop(ServiceStatus& status) override {
    SERVICE_STATUS s{};
    const BOOL ok = ::ControlService(FService, SERVICE_CONTROL_STOP, &s);
    const long error = ok ? kErrorSuccess : LastError();
    // The status is filled in on success and for the refusals that report
    // a state (not active, cannot accept the control now).
    if (ok || error == kErrorServiceCannotAcceptCtrl || error == kErrorServiceNotActive)
      CopyStatus(s, status);
    return error;
  }

  long Start() override {
    return ::StartServiceW(FService, 0, nullptr) ? kErrorSuccess : LastError();
  }

  // DeleteService only marks the service for deletion; the system removes it once every handle to
  // it, this one included, is closed.
  long Delete() override { return ::DeleteService(FService) ? kErrorSuccess : LastError(); }

 private:
  SC_HANDLE FService;
};

class WindowsManagerHandle : public ServiceManagerHandle {
 public:
  explicit WindowsManagerHandle(SC_HANDLE manager) : FManager(manager) {}
  ~WindowsManagerHandle() override { ::CloseServiceHandle(FManager); }

  // Full access lets one handle query, stop, start and delete the service; error is set on both
  // paths, 0 on success.
  std::unique_ptr<ServiceHandle> OpenService(const std::string& name, long& error) override {
    const SC_HANDLE service =
        ::OpenServiceW(FManager, win32::Wide(name).c_str(), SERVICE_ALL_ACCESS);
    if (service == nullptr) {
      error = LastError();
      return nullptr;
    }
    error = kErrorSuccess;
    return std::make_unique<WindowsService>(service);
  }

  std::unique_ptr<ServiceHandle> CreateService(const ServiceConfig& config, long& error) override {
    // The null arguments leave out load order group, tag, dependencies, account and password, so
    // the service runs as LocalSystem.
    const SC_HANDLE service = ::CreateServiceW(
        FManager, win32::Wide(config.service_name).c_str(),
        win32::Wide(config.display_name).c_str(), SERVICE_ALL_ACCESS, config.service_type,
        static_cast<DWORD>(config.start_type), config.error_control,
        win32::Wide(config.binary_path_name).c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    if (service == nullptr) {
      error = LastError();
      return nullptr;
    }
    error = kErrorSuccess;
    return std::make_unique<WindowsService>(service);
  }

 private:
  SC_HANDLE FManager;
};

class WindowsServiceControlManager : public ServiceControlManager {
 public:
  // Connects to the local machine's active service database with full rights, which CreateService
  // on the returned handle needs; error is set on both paths.
  std::unique_ptr<ServiceManagerHandle> Open(long& error) override {
    const SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr) {
      error = LastError();
      return nullptr;
    }
    error = kErrorSuccess;
    return std::make_unique<WindowsManagerHandle>(manager);
  }
};

}  // namespace

std::unique_ptr<ServiceControlManager> OpenMachineServiceManager() {
  return std::make_unique<WindowsServiceControlManager>();
}

}  // namespace zarvo::platform
