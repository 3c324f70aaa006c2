// command_runner_posix.cpp - posix_spawnp with standard output read through a pipe.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/command_runner.h"

extern char** environ;

namespace zarvo::platform {
namespace {

class PosixCommandRunner : public CommandRunner {
 public:
  // Runs argv[0], looked up through PATH, and returns its whole standard output and exit code. An
  // empty argv, a failed pipe or a failed spawn return the result untouched. A child ended by a
  // signal leaves exit_code as it was.
  CommandResult Run(const std::vector<std::string>& argv) override {
    CommandResult result;
    if (argv.empty()) return result;
    int pipe_fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child. The dup2 action still hands it the write
    // end as its standard output.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned == 0) {
      char buffer[4096];
      while (true) {
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n > 0) {
          result.output.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          break;
        }
      }
    }
    ::close(pipe_fds[0]);
    if (spawned != 0) return result;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
  }
};

}  // namespace

std::shared_ptr<CommandRunner> SystemCommandRunner() {
  return std::make_shared<PosixCommandRunner>();
}

}  // namespace zarvo::platform
