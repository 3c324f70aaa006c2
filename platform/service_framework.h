// service_framework.h - running a program as a service.
//
// The module says what start, stop, pause and continue do; the framework
// delivers the control requests one at a time on one service thread,
// reports the states to the service manager and writes failures to the
// system's event log. The state rules live in ServiceController, shared by
// every platform; each platform only delivers the requests and carries the
// reports (Windows: the service control manager; Linux: signals, sd_notify
// and syslog).
#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace zarvo::platform {

enum class ServiceControl { Stop, Pause, Continue, Interrogate, Shutdown };

// Windows' state codes.
enum class ServiceState {
  Stopped = 1,
  StartPending = 2,
  StopPending = 3,
  Running = 4,
  ContinuePending = 5,
  PausePending = 6,
  Paused = 7,
};

const char* ServiceStateName(ServiceState state);

class ServiceModule {
 public:
  virtual ~ServiceModule() = default;
  // Each throws on failure; the message goes to the event log.
  virtual void ServiceStart() = 0;
  virtual void ServiceStop() = 0;
  virtual void ServicePause() = 0;
  virtual void ServiceContinue() = 0;
};

// Where the framework's reports go.
class ServiceReporter {
 public:
  virtual ~ServiceReporter() = default;
  virtual void ReportState(ServiceState state) = 0;
  virtual void LogError(const std::string& text) = 0;
};

class ServiceControlQueue;

// The framework's state rules, independent of how requests arrive.
class ServiceController {
 public:
  ServiceController(ServiceModule& module, ServiceReporter& reporter);

  // Start pending, the module's start, running. On failure the error goes
  // to the event log as "Service failed on start: <message>" and the
  // service ends stopped; the result is false.
  bool Start();
  // One control request. False once the service has ended (stopped).
  bool Handle(ServiceControl control);
  // Start, then one control request from `controls` after another until
  // the service ends. The process exit code: 1 when the start failed, else 0.
  int Serve(ServiceControlQueue& controls);
  ServiceState State() const;

 private:
  // Runs one module hook; on failure logs it and restores `previous`.
  bool Run(void (ServiceModule::*hook)(), const char* request, ServiceState previous);
  void Report(ServiceState state);

  ServiceModule& FModule;
  ServiceReporter& FReporter;
  mutable std::mutex FMutex;
  ServiceState FState = ServiceState::Stopped;
};

}  // namespace zarvo::platform
