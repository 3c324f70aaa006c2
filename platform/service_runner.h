// service_runner.h - the process side of the service framework.
//
// Windows: the service control dispatcher (or a console run when not
// started by the manager). Linux: a foreground process; SIGTERM and SIGINT
// stop it, SIGUSR1 pauses and SIGUSR2 continues; states go to systemd with
// sd_notify, event-log entries to syslog and standard error.
#pragma once

#include <string>

#include "common/sync/main_thread_queue.h"
#include "platform/service_framework.h"

namespace zarvo::platform {

// First thing in main, before any thread exists: keeps the control signals
// for the framework alone.
void PrepareServiceProcess();

// Writes an error entry to the system's event log.
void WriteEventLogError(const std::string& service_name, const std::string& text);

// Starts the service on its service thread and delivers control requests
// to it until it stops; meanwhile the calling (main) thread runs
// `main_queue`. Returns the process exit code: 0 after a stop, 1 when the
// start failed.
int RunService(const std::string& service_name, ServiceModule& module,
               sync::MainThreadQueue& main_queue);

}  // namespace zarvo::platform
