// service_runner_win.cpp - the service control manager's side of the service framework.
//
// The main thread keeps running the program's main queue (the end handlers
// of worker threads) while a dispatcher thread sits in
// StartServiceCtrlDispatcherW. The manager calls ServiceMain on a thread of
// its own, which becomes the service thread: it registers the control
// handler, starts the module and then takes the control requests one at a
// time from a queue that the handler fills. States go to the manager with
// SetServiceStatus: while a state is pending the check point advances and
// the wait hint is 5000 ms; during a pending start, stop and after the end
// no control is accepted, otherwise stop, pause/continue and shutdown.
// Failures go to the Application event log.
//
// Started from a console instead (the dispatcher cannot connect), the same
// service runs in the foreground: Ctrl+C, Ctrl+Break or closing the console
// stop it, and states and errors are also written to standard error.
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/service_control_queue.h"
#include "platform/service_runner.h"
#include "platform/win32/win32_text.h"

namespace zarvo::platform {
namespace {

constexpr DWORD kWaitHintMs = 5000;

void ReportEvent(const std::string& source, const std::string& text) {
  const HANDLE log = ::RegisterEventSourceW(nullptr, win32::Wide(source).c_str());
  if (log == nullptr) return;
  const std::wstring wide = win32::Wide(text);
  const wchar_t* strings[] = {wide.c_str()};
  ::ReportEventW(log, EVENTLOG_ERROR_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
  ::DeregisterEventSource(log);
}

bool IsPending(ServiceState state) {
  return state == ServiceState::StartPending || state == ServiceState::StopPending ||
         state == ServiceState::ContinuePending || state == ServiceState::PausePending;
}

class ManagerReporter : public ServiceReporter {
 public:
  ManagerReporter(std::string name, SERVICE_STATUS_HANDLE handle, bool console)
      : FName(std::move(name)), FHandle(handle), FConsole(console) {}

  void ReportState(ServiceState state) override {
    std::lock_guard lock(FMutex);
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = static_cast<DWORD>(state);
    if (state != ServiceState::StartPending && state != ServiceState::StopPending &&
        state != ServiceState::Stopped)
      status.dwControlsAccepted =
          SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE | SERVICE_ACCEPT_SHUTDOWN;
    FCheckPoint = IsPending(state) ? FCheckPoint + 1 : 0;
    status.dwCheckPoint = FCheckPoint;
    status.dwWaitHint = kWaitHintMs;
    // Stopped straight from a pending start: the start failed.
    if (state == ServiceState::Stopped && FLast == ServiceState::StartPending) {
      status.dwWin32ExitCode = ERROR_SERVICE_SPECIFIC_ERROR;
      status.dwServiceSpecificExitCode = 1;
    }
    FLast = state;
    if (FHandle != nullptr) ::SetServiceStatus(FHandle, &status);
    if (FConsole) std::fprintf(stderr, "%s: %s\n", FName.c_str(), ServiceStateName(state));
  }

  void LogError(const std::string& text) override {
    ReportEvent(FName, text);
    if (FConsole) std::fprintf(stderr, "%s: %s\n", FName.c_str(), text.c_str());
  }

 private:
  std::mutex FMutex;
  std::string FName;
  SERVICE_STATUS_HANDLE FHandle;
  bool FConsole;
  DWORD FCheckPoint = 0;
  ServiceState FLast = ServiceState::Stopped;
};

// What ServiceMain and the control handlers need; there is one service per
// process, as the dispatcher itself is process-wide.
struct Runner {
  std::wstring name;
  ServiceModule* module = nullptr;
  ServiceControlQueue controls;
  int exit_code = 0;
};
Runner* g_runner = nullptr;

void Serve(Runner& runner, ServiceReporter& reporter) {
  runner.exit_code = ServiceController(*runner.module, reporter).Serve(runner.controls);
}

DWORD WINAPI ControlHandler(DWORD control, DWORD, void*, void* context) {
  auto* runner = static_cast<Runner*>(context);
  switch (control) {
    case SERVICE_CONTROL_STOP: runner->controls.Push(ServiceControl::Stop); return NO_ERROR;
    case SERVICE_CONTROL_PAUSE: runner->controls.Push(ServiceControl::Pause); return NO_ERROR;
    case SERVICE_CONTROL_CONTINUE: runner->controls.Push(ServiceControl::Continue); return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      runner->controls.Push(ServiceControl::Interrogate);
      return NO_ERROR;
    case SERVICE_CONTROL_SHUTDOWN: runner->controls.Push(ServiceControl::Shutdown); return NO_ERROR;
    default: return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD, LPWSTR*) {
  Runner& runner = *g_runner;
  const SERVICE_STATUS_HANDLE handle =
      ::RegisterServiceCtrlHandlerExW(runner.name.c_str(), ControlHandler, &runner);
  if (handle == nullptr) {
    ReportEvent(win32::Utf8(runner.name),
                "Service failed on start: " + win32::ErrorText(::GetLastError()));
    runner.exit_code = 1;
    return;
  }
  ManagerReporter reporter(win32::Utf8(runner.name), handle, false);
  Serve(runner, reporter);
}

BOOL WINAPI ConsoleHandler(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      if (g_runner != nullptr) g_runner->controls.Push(ServiceControl::Stop);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void PrepareServiceProcess() {
  // A service has no desktop: no error box may ever wait for a click.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

void WriteEventLogError(const std::string& service_name, const std::string& text) {
  ReportEvent(service_name, text);
  std::fprintf(stderr, "%s: %s\n", service_name.c_str(), text.c_str());
}

int RunService(const std::string& service_name, ServiceModule& module,
               sync::MainThreadQueue& main_queue) {
  Runner runner;
  runner.name = win32::Wide(service_name);
  runner.module = &module;
  g_runner = &runner;

  std::thread dispatcher([&] {
    SERVICE_TABLE_ENTRYW table[] = {{runner.name.data(), ServiceMain}, {nullptr, nullptr}};
    if (!::StartServiceCtrlDispatcherW(table)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) {
        // Not started by the manager: run in this console instead.
        ::SetConsoleCtrlHandler(ConsoleHandler, TRUE);
        ManagerReporter reporter(service_name, nullptr, true);
        Serve(runner, reporter);
        ::SetConsoleCtrlHandler(ConsoleHandler, FALSE);
      } else {
        WriteEventLogError(service_name, "Service failed on start: " + win32::ErrorText(error));
        runner.exit_code = 1;
      }
    }
    main_queue.Quit();
  });

  main_queue.Run();
  dispatcher.join();
  g_runner = nullptr;
  return runner.exit_code;
}

}  // namespace zarvo::platform
