// command_runner.h - running a system command and reading what it prints.
//
// The systemd service manager drives systemctl through this, so tests give
// it a fake and never touch the machine's services.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zarvo::platform {

struct CommandResult {
  int exit_code = -1;  // -1: the command could not be run or was killed
  std::string output;  // standard output
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // argv[0] is looked up in PATH.
  virtual CommandResult Run(const std::vector<std::string>& argv) = 0;
};

std::shared_ptr<CommandRunner> SystemCommandRunner();

}  // namespace zarvo::platform
