// service_managers_posix.h - the two Linux service managers behind ServiceControlManager.
//
// systemd, when it runs and ZARVO_ROOT is "/": a unit file per service
// (Type=notify, Restart=on-abnormal), enabled for automatic start, started
// and stopped with `systemctl --no-block` so that the call returns at once
// as a control request does, and states read from ActiveState.
//
// Otherwise a small process supervisor of our own: a service is a record
// file under the services folder, started as a detached process with
// ZARVO_ROOT in its environment and its pid (with the process start time,
// so a reused pid is not mistaken for it) in "<name>.pid", and stopped
// with SIGTERM. This lets an install in a temporary root run a real service
// where there is no systemd (containers, CI).
#pragma once

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/service_manager.h"

namespace zarvo::platform::posix {

// How long a stop may take before the supervisor's checkpoint stops
// advancing: the wait hint it reports while a service stops. The systemd
// manager reports the same hint while a unit starts or stops.
inline constexpr uint32_t kSupervisorStopWaitHintMs = 5000;

std::unique_ptr<ServiceControlManager> MakeProcessSupervisor(std::string services_folder,
                                                             std::shared_ptr<Clock> clock);

std::unique_ptr<ServiceControlManager> MakeSystemdServiceManager(
    std::shared_ptr<CommandRunner> runner, std::string unit_folder);

// The unit file written for a service. packaging/CallerID_Service.service
// is this text for the packaged program, so both stop and restart alike.
std::string SystemdUnitText(const ServiceConfig& config);

}  // namespace zarvo::platform::posix
