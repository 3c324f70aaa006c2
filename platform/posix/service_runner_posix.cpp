// service_runner_posix.cpp - signals in, sd_notify and syslog out.
#include <signal.h>
#include <syslog.h>
#include <systemd/sd-daemon.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "platform/service_control_queue.h"
#include "platform/service_runner.h"

namespace zarvo::platform {
namespace {

// The one set of control signals, used both to block them in PrepareServiceProcess and to wait for
// them in RunService's signal thread; a signal added in only one of those places would either kill
// the process or never be seen.
sigset_t ControlSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGUSR1);
  sigaddset(&set, SIGUSR2);
  return set;
}

class SystemdReporter : public ServiceReporter {
 public:
  explicit SystemdReporter(const std::string& name) : FName(name) {
    ::openlog(FName.c_str(), LOG_PID, LOG_DAEMON);
  }
  ~SystemdReporter() override { ::closelog(); }

  // Running adds READY=1 and StopPending adds STOPPING=1 after the STATUS= line, which a
  // Type=notify unit needs before it leaves activating; every state is also echoed to stderr.
  void ReportState(ServiceState state) override {
    std::string message = std::string("STATUS=") + ServiceStateName(state);
    switch (state) {
      case ServiceState::Running: message += "\nREADY=1"; break;
      case ServiceState::StopPending: message += "\nSTOPPING=1"; break;
      default: break;
    }
    ::sd_notify(0, message.c_str());
    std::fprintf(stderr, "%s: %s\n", FName.c_str(), ServiceStateName(state));
  }

  void LogError(const std::string& text) override {
    ::syslog(LOG_ERR, "%s", text.c_str());
    std::fprintf(stderr, "%s: %s\n", FName.c_str(), text.c_str());
  }

 private:
  std::string FName;
};

}  // namespace

// Must run before any thread starts, since threads inherit the mask; the blocked control signals
// then reach only sigtimedwait instead of taking their default action.
void PrepareServiceProcess() {
  sigset_t set = ControlSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

void WriteEventLogError(const std::string& service_name, const std::string& text) {
  ::openlog(service_name.c_str(), LOG_PID, LOG_DAEMON);
  ::syslog(LOG_ERR, "%s", text.c_str());
  ::closelog();
  std::fprintf(stderr, "%s: %s\n", service_name.c_str(), text.c_str());
}

int RunService(const std::string& service_name, ServiceModule& module,
               sync::MainThreadQueue& main_queue) {
  SystemdReporter reporter(service_name);
  ServiceController controller(module, reporter);
  ServiceControlQueue controls;
  std::atomic<bool> ended{false};
  int exit_code = 0;

  // Requests that arrive while the start is pending wait for it.
  std::thread signal_thread([&] {
    const sigset_t set = ControlSignals();
    // A 200 ms timeout, so the loop notices ended within that long after Serve returns.
    const timespec tick{0, 200 * 1000 * 1000};
    while (!ended.load()) {
      const int sig = ::sigtimedwait(&set, nullptr, &tick);
      if (sig == SIGTERM || sig == SIGINT) controls.Push(ServiceControl::Stop);
      if (sig == SIGUSR1) controls.Push(ServiceControl::Pause);
      if (sig == SIGUSR2) controls.Push(ServiceControl::Continue);
    }
  });

  // exit_code is written here and read only after this thread is joined, so it needs no atomic.
  std::thread service_thread([&] {
    exit_code = controller.Serve(controls);
    ended = true;
    main_queue.Quit();
  });

  // Runs main-thread work until the service thread calls Quit.
  main_queue.Run();
  service_thread.join();
  signal_thread.join();
  return exit_code;
}

}  // namespace zarvo::platform
