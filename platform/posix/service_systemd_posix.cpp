// service_systemd_posix.cpp - systemd as the service control manager, and the machine's choice.
//
// Everything goes through `systemctl` run by an injected CommandRunner.
// States come from ActiveState: activating is start pending, deactivating
// stop pending (its checkpoint advancing with every query while systemd's
// stop job runs; systemd itself ends a stop that hangs), active running,
// inactive and failed stopped. A stop control is refused with 1061 while
// the unit is activating and with 1062 while it is inactive, as Windows
// refuses them.
#include <systemd/sd-daemon.h>

#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "platform/posix/service_managers_posix.h"

namespace zarvo::platform::posix {
namespace {

constexpr char kSystemctl[] = "systemctl";
constexpr char kUnitSuffix[] = ".service";
constexpr char kSystemUnitFolder[] = "/etc/systemd/system";

// One argument of ExecStart=: quoted, with systemd's escapes, so blanks,
// quotes, specifiers and variables in the path stay literal.
std::string ExecStartArgument(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '%': out += "%%"; break;
      case '$': out += "$$"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

// Commands address the unit '<name>.service'; the stop checkpoint lives in this handle only.
class SystemdService : public ServiceHandle {
 public:
  SystemdService(std::shared_ptr<CommandRunner> runner, std::string name, std::string unit_file)
      : FRunner(std::move(runner)),
        FUnit(std::move(name) + kUnitSuffix),
        FUnitFile(std::move(unit_file)) {}

  long QueryStatus(ServiceStatus& status) override {
    std::string active;
    // When systemctl show fails, status is left untouched.
    if (!ActiveState(active)) return kErrorServiceDoesNotExist;
    status = ServiceStatus{};
    if (active == "activating") {
      status.state = ServiceState::StartPending;
      // Start pending reports the wait hint with checkpoint 0.
      status.wait_hint_ms = kSupervisorStopWaitHintMs;
    } else if (active == "deactivating") {
      status.state = ServiceState::StopPending;
      // Each query while the unit is deactivating advances the checkpoint to 1, 2, 3 and so on,
      // starting from 0 again after any other state.
      status.checkpoint = ++FCheckpoint;
      status.wait_hint_ms = kSupervisorStopWaitHintMs;
    } else if (active == "active" || active == "reloading" || active == "refreshing") {
      status.state = ServiceState::Running;
    } else {
      // inactive, failed and any state not named above count as stopped.
      status.state = ServiceState::Stopped;
    }
    if (status.state != ServiceState::StopPending) FCheckpoint = 0;
    return kErrorSuccess;
  }

  long ControlStop(ServiceStatus& status) override {
    std::string active;
    if (!ActiveState(active)) return kErrorServiceDoesNotExist;
    // Stop is refused while the unit is starting, as Windows refuses it, and status is filled by a
    // fresh query.
    if (active == "activating") {
      QueryStatus(status);
      return kErrorServiceCannotAcceptCtrl;
    }
    if (active == "inactive" || active == "failed") {
      QueryStatus(status);
      return kErrorServiceNotActive;
    }
    // --no-block returns once the job is queued, so the status that follows is usually still
    // deactivating.
    if (FRunner->Run({kSystemctl, "--no-block", "stop", FUnit}).exit_code != 0) {
      QueryStatus(status);
      return kErrorAccessDenied;
    }
    return QueryStatus(status);
  }

  long Start() override {
    std::string active;
    // Only active and reloading block a start, and only when the query succeeds.
    if (ActiveState(active) && (active == "active" || active == "reloading"))
      return kErrorServiceAlreadyRunning;
    // Returns at once; a start that fails later shows up as stopped at a later query.
    if (FRunner->Run({kSystemctl, "--no-block", "start", FUnit}).exit_code != 0)
      return kErrorServiceRequestTimeout;
    return kErrorSuccess;
  }

  // Disables the unit, removes the file, then runs daemon-reload so systemd forgets the unit;
  // every result is ignored and Delete always reports success.
  long Delete() override {
    FRunner->Run({kSystemctl, "disable", FUnit});
    std::error_code ignored;
    std::filesystem::remove(FUnitFile, ignored);
    FRunner->Run({kSystemctl, "daemon-reload"});
    return kErrorSuccess;
  }

 private:
  bool ActiveState(std::string& active) {
    const CommandResult result =
        FRunner->Run({kSystemctl, "show", FUnit, "-p", "ActiveState", "--value"});
    if (result.exit_code != 0) return false;
    // Keeps only the first line of the output, e.g. 'active' from 'active\n'.
    active = result.output.substr(0, result.output.find_first_of("\r\n"));
    return true;
  }

  std::shared_ptr<CommandRunner> FRunner;
  std::string FUnit;
  std::string FUnitFile;
  uint32_t FCheckpoint = 0;
};

class SystemdConnection : public ServiceManagerHandle {
 public:
  SystemdConnection(std::shared_ptr<CommandRunner> runner, std::string unit_folder)
      : FRunner(std::move(runner)), FUnitFolder(std::move(unit_folder)) {}

  std::unique_ptr<ServiceHandle> OpenService(const std::string& name, long& error) override {
    // A unit counts as existing only when systemd has it loaded, whatever files lie in the unit
    // folder.
    if (!ValidName(name) || !Loaded(name)) {
      error = kErrorServiceDoesNotExist;
      return nullptr;
    }
    error = kErrorSuccess;
    return Handle(name);
  }

  std::unique_ptr<ServiceHandle> CreateService(const ServiceConfig& config, long& error) override {
    const std::string program = ProgramPathFromCommandLine(config.binary_path_name);
    // The program must be an absolute path; CR and LF are refused because the unit file is
    // line-based.
    if (!ValidName(config.service_name) || program.empty() || program[0] != '/' ||
        program.find_first_of("\r\n") != std::string::npos ||
        config.display_name.find_first_of("\r\n") != std::string::npos) {
      error = kErrorInvalidParameter;
      return nullptr;
    }
    if (Loaded(config.service_name)) {
      error = kErrorServiceExists;
      return nullptr;
    }
    std::error_code ignored;
    // A failure here shows up when the unit file write fails.
    std::filesystem::create_directories(FUnitFolder, ignored);
    {
      // Truncates any file already there, which happens when a unit file exists but systemd has
      // not loaded it.
      std::ofstream out(UnitFile(config.service_name), std::ios::binary | std::ios::trunc);
      out << SystemdUnitText(config);
      out.flush();
      if (!out) {
        error = kErrorAccessDenied;
        return nullptr;
      }
    }
    // Reloads before enabling so systemd knows the new unit; the reload's result is not checked.
    FRunner->Run({kSystemctl, "daemon-reload"});
    // Only these start types are enabled; any other leaves the unit to be started on request.
    if (config.start_type == ServiceStartType::Automatic ||
        config.start_type == ServiceStartType::Boot ||
        config.start_type == ServiceStartType::System) {
      if (FRunner->Run({kSystemctl, "enable", config.service_name + kUnitSuffix}).exit_code != 0) {
        error = kErrorAccessDenied;
        return nullptr;
      }
    }
    error = kErrorSuccess;
    return Handle(config.service_name);
  }

 private:
  // Rejects slashes, backslashes, blanks and line breaks, any of which would break the unit file
  // name or the comment line that names the service.
  static bool ValidName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\ \r\n") == std::string::npos;
  }
  bool Loaded(const std::string& name) {
    const CommandResult result =
        FRunner->Run({kSystemctl, "show", name + kUnitSuffix, "-p", "LoadState", "--value"});
    // LoadState must begin with 'loaded'; not-found and every other state fail.
    return result.exit_code == 0 && result.output.rfind("loaded", 0) == 0;
  }
  std::string UnitFile(const std::string& name) const {
    return JoinPath(FUnitFolder, name + kUnitSuffix);
  }
  std::unique_ptr<ServiceHandle> Handle(const std::string& name) {
    return std::make_unique<SystemdService>(FRunner, name, UnitFile(name));
  }

  std::shared_ptr<CommandRunner> FRunner;
  std::string FUnitFolder;
};

class SystemdManager : public ServiceControlManager {
 public:
  SystemdManager(std::shared_ptr<CommandRunner> runner, std::string unit_folder)
      : FRunner(std::move(runner)), FUnitFolder(std::move(unit_folder)) {}

  std::unique_ptr<ServiceManagerHandle> Open(long& error) override {
    error = kErrorSuccess;
    return std::make_unique<SystemdConnection>(FRunner, FUnitFolder);
  }

 private:
  std::shared_ptr<CommandRunner> FRunner;
  std::string FUnitFolder;
};

}  // namespace

// The display name becomes Description, and the quoted result of ProgramPathFromCommandLine
// becomes the single ExecStart argument.
std::string SystemdUnitText(const ServiceConfig& config) {
  return "# systemd unit for ZarvoCallerIDService.\n"
         "# A failed start (a bad Port value, a port in use) exits with status 1 and\n"
         "# stays stopped, as on Windows; only a crash is restarted.\n"
         "[Unit]\n"
         "Description=" +
         config.display_name +
         "\n"
         "After=network-online.target\n"
         "Wants=network-online.target\n"
         "\n"
         "[Service]\n"
         "Type=notify\n"
         "ExecStart=" +
         ExecStartArgument(ProgramPathFromCommandLine(config.binary_path_name)) +
         "\n"
         "KillSignal=SIGTERM\n"
         "# Pause and continue: systemctl kill -s SIGUSR1 / SIGUSR2 " +
         config.service_name +
         "\n"
         "Restart=on-abnormal\n"
         "TimeoutStopSec=15\n"
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

std::unique_ptr<ServiceControlManager> MakeSystemdServiceManager(
    std::shared_ptr<CommandRunner> runner, std::string unit_folder) {
  return std::make_unique<SystemdManager>(std::move(runner), std::move(unit_folder));
}

}  // namespace zarvo::platform::posix

namespace zarvo::platform {

// systemd is used only for the real root on a machine booted with systemd; any other root, or a
// machine without systemd, gets the supervisor under '<state folder>/services'.
std::unique_ptr<ServiceControlManager> OpenMachineServiceManager() {
  if (ZarvoRoot() == "/" && sd_booted() > 0)
    return posix::MakeSystemdServiceManager(SystemCommandRunner(), posix::kSystemUnitFolder);
  return posix::MakeProcessSupervisor(JoinPath(StateFolder(), "services"), SystemClock());
}

}  // namespace zarvo::platform
