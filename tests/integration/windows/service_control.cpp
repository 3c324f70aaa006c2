// service_control.cpp - zarvo-service-control: sends one control to a service and waits.
//
// Usage: zarvo-service-control start|pause|continue|stop|query NAME. Starts
// the service or sends the control through the service control manager, then waits (at most 30 s)
// until the service reaches the state the control leads to, and prints
// that state. Exit code 0 when it was reached, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* StateName(DWORD state) {
  switch (state) {
    case SERVICE_STOPPED: return "STOPPED";
    case SERVICE_START_PENDING: return "START_PENDING";
    case SERVICE_STOP_PENDING: return "STOP_PENDING";
    case SERVICE_RUNNING: return "RUNNING";
    case SERVICE_CONTINUE_PENDING: return "CONTINUE_PENDING";
    case SERVICE_PAUSE_PENDING: return "PAUSE_PENDING";
    case SERVICE_PAUSED: return "PAUSED";
  }
  return "UNKNOWN";
}

int Usage() {
  std::fprintf(stderr, "usage: zarvo-service-control start|pause|continue|stop|query NAME\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  const std::string verb = argv[1];
  DWORD control = 0;
  DWORD target = 0;
  const bool start = verb == "start";
  if (start) {
    target = SERVICE_RUNNING;
  } else if (verb == "pause") {
    control = SERVICE_CONTROL_PAUSE;
    target = SERVICE_PAUSED;
  } else if (verb == "continue") {
    control = SERVICE_CONTROL_CONTINUE;
    target = SERVICE_RUNNING;
  } else if (verb == "stop") {
    control = SERVICE_CONTROL_STOP;
    target = SERVICE_STOPPED;
  } else if (verb != "query") {
    return Usage();
  }
  const SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) {
    std::fprintf(stderr, "OpenSCManager failed: %lu\n", ::GetLastError());
    return 1;
  }
  const SC_HANDLE service =
      ::OpenServiceA(manager, argv[2],
                     SERVICE_QUERY_STATUS | SERVICE_PAUSE_CONTINUE | SERVICE_STOP | SERVICE_START);
  if (service == nullptr) {
    std::fprintf(stderr, "OpenService failed: %lu\n", ::GetLastError());
    ::CloseServiceHandle(manager);
    return 1;
  }
  SERVICE_STATUS status{};
  int exit_code = 0;
  if (start && !::StartServiceA(service, 0, nullptr)) {
    std::fprintf(stderr, "StartService failed: %lu\n", ::GetLastError());
    exit_code = 1;
  } else if (control != 0 && !::ControlService(service, control, &status)) {
    std::fprintf(stderr, "ControlService(%s) failed: %lu\n", verb.c_str(), ::GetLastError());
    exit_code = 1;
  } else {
    for (int i = 0; i < 300; ++i) {
      if (!::QueryServiceStatus(service, &status)) break;
      if (target == 0 || status.dwCurrentState == target) break;
      ::Sleep(100);
    }
    std::printf("%s %s\n", argv[2], StateName(status.dwCurrentState));
    if (target != 0 && status.dwCurrentState != target) exit_code = 1;
  }
  ::CloseServiceHandle(service);
  ::CloseServiceHandle(manager);
  return exit_code;
}
