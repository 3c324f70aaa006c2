// thread_caller_id.cpp - the device monitor thread's start steps and loop.
#include "service/device/thread_caller_id.h"

#include <chrono>

#include "service/device/device_library.h"
#include "service/device/device_monitor.h"

namespace zarvo::service {
namespace {

constexpr char kExecuteLine[] = "Service TThreadCallerID.Execute : ";
constexpr char kDllAccessOK[] = "Service DLL Access OK : ";
constexpr char kDllAccessError[] = "Service DLL Access Error : ";

constexpr std::chrono::milliseconds kPassWait{100};

}  // namespace

TThreadCallerID::TThreadCallerID(DeviceMonitorHost& host, DeviceMonitorParts parts)
    : FHost(host), FParts(std::move(parts)) {}

void TThreadCallerID::Execute() {
  DiagnosticLog& log = FHost.Log();
  HostState& state = FHost.State();
  log.WriteWithTime(kExecuteLine);

  std::unique_ptr<Uplink> uplink = FParts.uplinks(FHost);
  DeviceMonitor monitor(DeviceMonitorContext{state, log, FHost.Settings(), FHost.Clock(),
                                             *FParts.guids, *uplink, *FParts.files,
                                             &StopRequest()});
  monitor.Start(FHost.FindLocalIPAddress());

  std::shared_ptr<platform::DynamicLibrary> library = FParts.loader->Load(kDeviceLibraryName);
  if (!library) {
    log.WriteWithTime(kDllAccessError);
    return;
  }
  // The host releases the library once this thread has ended; the thread
  // keeps its own reference while it calls into it.
  FHost.SetDeviceLibrary(library);
  const GetVerDllFn get_ver_dll = ResolveGetVerDll(*library);
  if (get_ver_dll) {
    log.WriteWithTime(kDllAccessOK);
    try {
      CallGetVerDll(get_ver_dll);
    } catch (const DeviceCallError&) {
      return;  // the library did not answer
    }
    state.DllAccessOK = true;
  }
  DeviceEntryPoints points;
  if (!get_ver_dll || !ResolveOthers(*library, points)) return;

  std::unique_ptr<DeviceLibrary> device = BindDeviceLibrary(library, points);
  monitor.AttachDevice(*device);
  while (state.DllAccessOK && !Terminated()) {
    monitor.Poll();
    FHost.Clock().Sleep(kPassWait, &StopRequest());
  }
}

}  // namespace zarvo::service
