// program.cpp - wires the platform objects into the service module and
// runs it under the service framework.
#include "service/program.h"

#include <chrono>
#include <clocale>

#include "common/sync/main_thread_queue.h"
#include "common/sync/worker_thread.h"
#include "platform/paths.h"
#include "platform/service_runner.h"
#include "service/host/caller_id_service.h"
#include "service/wiring.h"

namespace zarvo::service {

int RunServiceProgram() {
  std::setlocale(LC_ALL, "");
  platform::PrepareServiceProcess();

  sync::MainThreadQueue main_queue;
  sync::ThreadRunner threads(main_queue);
  auto registry = platform::OpenMachineRegistry();
  auto adapters = platform::SystemAdapterLister();
  ServiceParts parts = MakeServiceParts();

  ServiceDependencies deps;
  deps.registry = registry.get();
  deps.clock = platform::SystemClock();
  deps.adapters = adapters.get();
  deps.threads = &threads;
  deps.device_threads = parts.device_threads.get();
  deps.web = parts.web;
  deps.diagnostic_log_path = platform::DiagnosticLogFile();

  int exit_code = 0;
  {
    TCallerID_Service module(deps);
    // The web interface reads the module's shared state; the server is
    // still inactive here, so no request comes before this.
    parts.web->AttachHostState(module.State());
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
