// service_controller.cpp - the service framework's state rules.
#include <exception>

#include "platform/service_control_queue.h"
#include "platform/service_framework.h"

namespace zarvo::platform {

const char* ServiceStateName(ServiceState state) {
  switch (state) {
    case ServiceState::Stopped: return "stopped";
    case ServiceState::StartPending: return "start pending";
    case ServiceState::StopPending: return "stop pending";
    case ServiceState::Running: return "running";
    case ServiceState::ContinuePending: return "continue pending";
    case ServiceState::PausePending: return "pause pending";
    case ServiceState::Paused: return "paused";
  }
  return "unknown";
}

ServiceController::ServiceController(ServiceModule& module, ServiceReporter& reporter)
    : FModule(module), FReporter(reporter) {}

ServiceState ServiceController::State() const {
  std::lock_guard lock(FMutex);
  return FState;
}

// The state is stored under the lock before it is reported, so State() on another thread already
// returns it by the time the reporter is called.
void ServiceController::Report(ServiceState state) {
  {
    std::lock_guard lock(FMutex);
    FState = state;
  }
  FReporter.ReportState(state);
}

// Every exception is caught, including ones not derived from std::exception, which are logged with
// the text "unknown error".
bool ServiceController::Run(void (ServiceModule::*hook)(), const char* request,
                            ServiceState previous) {
  std::string error;
  try {
    (FModule.*hook)();
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown error";
  }
  FReporter.LogError(std::string("Service failed on ") + request + ": " + error);
  Report(previous);
  return false;
}

bool ServiceController::Start() {
  Report(ServiceState::StartPending);
  // A failed start restores Stopped, so the reporter sees StartPending and then Stopped.
  if (!Run(&ServiceModule::ServiceStart, "start", ServiceState::Stopped)) return false;
  Report(ServiceState::Running);
  return true;
}

// The result tells Serve whether to keep looping: Stop and Shutdown end the loop, except a failed
// stop, which keeps the current state and keeps serving.
bool ServiceController::Handle(ServiceControl control) {
  const ServiceState current = State();
  switch (control) {
    case ServiceControl::Stop:
      // Stopping an already stopped service ends the loop without calling the module.
      if (current == ServiceState::Stopped) return false;
      if (!Run(&ServiceModule::ServiceStop, "stop", current)) return true;
      Report(ServiceState::StopPending);
      Report(ServiceState::Stopped);
      return false;
    case ServiceControl::Pause:
      if (current != ServiceState::Running) return true;  // nothing to pause
      if (!Run(&ServiceModule::ServicePause, "pause", current)) return true;
      Report(ServiceState::PausePending);
      Report(ServiceState::Paused);
      return true;
    case ServiceControl::Continue:
      if (current != ServiceState::Paused) return true;  // nothing to continue
      // Unlike pause, ContinuePending and Running are reported before the module's continue runs;
      // if that hook throws, Run sets the state back to Paused.
      Report(ServiceState::ContinuePending);
      Report(ServiceState::Running);
      Run(&ServiceModule::ServiceContinue, "continue", current);
      return true;
    case ServiceControl::Interrogate: FReporter.ReportState(current); return true;
    // Shutdown skips the module's stop hook and goes straight to Stopped.
    case ServiceControl::Shutdown:
      Report(ServiceState::StopPending);
      Report(ServiceState::Stopped);
      return false;
  }
  return true;
}

// Pop blocks while the queue is empty, so the loop waits for each request, and controls pushed
// during Start are handled after it.
int ServiceController::Serve(ServiceControlQueue& controls) {
  if (!Start()) return 1;
  while (Handle(controls.Pop())) {
  }
  return 0;
}

}  // namespace zarvo::platform
