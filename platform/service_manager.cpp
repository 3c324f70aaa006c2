// service_manager.cpp - the portable helpers of the service manager interface.
#include "platform/service_manager.h"

namespace zarvo::platform {

// Only the listed codes get their own text; any other code, such as 2, gives "System Error.  Code:
// 2.".
std::string ServiceErrorMessage(long code) {
  switch (code) {
    case kErrorSuccess: return "The operation completed successfully.";
    case kErrorAccessDenied: return "Access is denied.";
    case kErrorInvalidParameter: return "The parameter is incorrect.";
    case kErrorServiceRequestTimeout:
      return "The service did not respond to the start or control request in a timely fashion.";
    case kErrorServiceAlreadyRunning: return "An instance of the service is already running.";
    case kErrorServiceDoesNotExist:
      return "The specified service does not exist as an installed service.";
    case kErrorServiceCannotAcceptCtrl:
      return "The service cannot accept control messages at this time.";
    case kErrorServiceNotActive: return "The service has not been started.";
    case kErrorServiceMarkedForDelete: return "The specified service has been marked for deletion.";
    case kErrorServiceExists: return "The specified service already exists.";
  }
  return "System Error.  Code: " + std::to_string(code) + ".";
}

// The path is wrapped unchanged, so C:\Program Files\z.exe comes back as the same text between two
// double quotes.
std::string QuoteProgramPath(const std::string& path) {
  return "\"" + path + "\"";
}

std::string ProgramPathFromCommandLine(const std::string& command_line) {
  // With a leading quote the path runs to the next quote, so "C:\A B\s.exe" -x gives C:\A B\s.exe,
  // and an unclosed quote takes the rest of the line.
  if (!command_line.empty() && command_line[0] == '"') {
    const size_t close = command_line.find('"', 1);
    return command_line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  // Without quotes the path ends at the first blank, so C:\svc.exe -x gives C:\svc.exe, and a line
  // with no blank is returned whole.
  return command_line.substr(0, command_line.find(' '));
}

}  // namespace zarvo::platform
