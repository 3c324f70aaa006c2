// service_manager.h - the service control manager as the setup sees it.
//
// Windows semantics on every platform: a connection to the manager, service
// handles, the state codes of ServiceState, checkpoints and wait hints, and
// Windows error codes (1061 "cannot accept control", 1062 "not active") as
// results. Windows: the service control manager itself. Linux: systemd when
// it runs and ZARVO_ROOT is "/", otherwise a small process supervisor of our
// own under ZARVO_ROOT (see service_managers_posix.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/service_framework.h"

namespace zarvo::platform {

// Windows error codes the managers answer with.
inline constexpr long kErrorSuccess = 0;
inline constexpr long kErrorAccessDenied = 5;
inline constexpr long kErrorInvalidParameter = 87;
inline constexpr long kErrorServiceRequestTimeout = 1053;
inline constexpr long kErrorServiceAlreadyRunning = 1056;
inline constexpr long kErrorServiceDoesNotExist = 1060;
inline constexpr long kErrorServiceCannotAcceptCtrl = 1061;
inline constexpr long kErrorServiceNotActive = 1062;
inline constexpr long kErrorServiceMarkedForDelete = 1072;
inline constexpr long kErrorServiceExists = 1073;

// The system's text for one of the codes above (others get a generic text).
std::string ServiceErrorMessage(long code);

struct ServiceStatus {
  ServiceState state = ServiceState::Stopped;
  uint32_t checkpoint = 0;
  uint32_t wait_hint_ms = 0;
};

enum class ServiceStartType : uint32_t {
  Boot = 0,
  System = 1,
  Automatic = 2,
  Demand = 3,
  Disabled = 4
};

// What a new service is registered with.
struct ServiceConfig {
  std::string service_name;
  std::string display_name;
  // Own process, allowed to interact with the desktop.
  uint32_t service_type = 0x110;
  ServiceStartType start_type = ServiceStartType::Automatic;
  uint32_t error_control = 1;  // normal
  // The command line the manager starts: the program path in quotes (see
  // QuoteProgramPath), so that a folder with blanks can never make the
  // manager start another program.
  std::string binary_path_name;
};

// `path` in double quotes.
std::string QuoteProgramPath(const std::string& path);
// The program of a service command line: the text inside a leading pair
// of quotes, else everything up to the first blank.
std::string ProgramPathFromCommandLine(const std::string& command_line);

// An open service. Every call returns kErrorSuccess or a Windows error code.
class ServiceHandle {
 public:
  virtual ~ServiceHandle() = default;
  virtual long QueryStatus(ServiceStatus& status) = 0;
  // Sends the stop control; `status` holds the state after it.
  virtual long ControlStop(ServiceStatus& status) = 0;
  virtual long Start() = 0;
  // Marks the service for deletion; it goes once it has stopped.
  virtual long Delete() = 0;
};

// A connection to the manager, with all access.
class ServiceManagerHandle {
 public:
  virtual ~ServiceManagerHandle() = default;
  // nullptr with `error` set (kErrorServiceDoesNotExist when not installed).
  virtual std::unique_ptr<ServiceHandle> OpenService(const std::string& name, long& error) = 0;
  virtual std::unique_ptr<ServiceHandle> CreateService(const ServiceConfig& config,
                                                       long& error) = 0;
};

class ServiceControlManager {
 public:
  virtual ~ServiceControlManager() = default;
  // nullptr with `error` set when the connection is refused.
  virtual std::unique_ptr<ServiceManagerHandle> Open(long& error) = 0;
};

// The machine's manager.
std::unique_ptr<ServiceControlManager> OpenMachineServiceManager();

}  // namespace zarvo::platform
