// program.cpp - the service program's one composition root: builds the
// shared host state, the platform objects, the device monitor and the web
// interface, wires them into the service module and runs it under the
// service framework.
//
// The device monitor loads the device library through the system loader
// and uploads through the server uplink on the system's HTTP client.
#include "service/program.h"

#include <chrono>
#include <clocale>
#include <memory>

#include "common/sync/main_thread_queue.h"
#include "common/sync/worker_thread.h"
#include "platform/guid.h"
#include "platform/http_client.h"
#include "platform/paths.h"
#include "platform/service_runner.h"
#include "platform/whole_files.h"
#include "service/device/thread_caller_id.h"
#include "service/host/caller_id_service.h"
#include "service/host/host_state.h"
#include "service/uplink/server_uplink.h"
#include "service/web/web_module.h"

namespace zarvo::service {

int RunServiceProgram() {
  std::setlocale(LC_ALL, "");
  platform::PrepareServiceProcess();

  // Read by every thread and by the web interface: it outlives them all.
  HostState state;
  sync::MainThreadQueue main_queue;
  sync::ThreadRunner threads(main_queue);
  std::shared_ptr<platform::Clock> clock = platform::SystemClock();
  auto registry = platform::OpenMachineRegistry();
  auto adapters = platform::SystemAdapterLister();
  std::shared_ptr<platform::HttpClientFactory> http = platform::SystemHttpClientFactory();
  CallerIDThreadFactory device_threads(
      DeviceMonitorParts{platform::SystemLibraryLoader(), platform::SystemGuidGenerator(),
                         [http, &threads](DeviceMonitorHost& host) {
                           return std::make_unique<ServerUplink>(host, threads, http);
                         },
                         platform::SystemWholeFileWriter()});

  ServiceDependencies deps;
  deps.state = &state;
  deps.registry = registry.get();
  deps.clock = clock;
  deps.adapters = adapters.get();
  deps.threads = &threads;
  deps.device_threads = &device_threads;
  deps.web = std::make_shared<WebRequestLayer>(state, clock);
  deps.diagnostic_log_path = platform::DiagnosticLogFile();

  int exit_code = 0;
  {
    TCallerID_Service module(deps);
    if (!module.CreateError().empty())
      platform::WriteEventLogError(kServiceName,
                                   "Service failed on create: " + module.CreateError());
    exit_code = platform::RunService(kServiceName, module, main_queue);
    // The threads were asked to end; give them a moment to finish cleanly
    // before the module they report to goes away.
    module.Server().Deactivate();
    threads.WaitAllReleased(std::chrono::seconds(10));
  }
  return exit_code;
}

}  // namespace zarvo::service
