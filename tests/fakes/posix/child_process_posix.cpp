// child_process_posix.cpp - child processes with posix_spawn, ended by signals.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/fakes/child_process.h"

// The calling process's environment list, which EnvironmentWithout copies.
extern char** environ;

namespace zarvo::fakes {

// Each "NAME=value" entry is dropped when it starts with any prefix in `dropped`, then `added` is
// appended. The match is a plain prefix: "PATH" also drops "PATHEXT=...", while "PATH=" drops only
// PATH.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& dropped,
                                            const std::vector<std::string>& added) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool drop = false;
    for (const std::string& prefix : dropped) drop = drop || entry.rfind(prefix, 0) == 0;
    if (!drop) environment.push_back(entry);
  }
  environment.insert(environment.end(), added.begin(), added.end());
  return environment;
}

// The argv and envp pointer arrays point into local string copies that outlive the posix_spawn
// call and end with nullptr. argv[0] is `program`, and posix_spawn takes it as a path without
// searching PATH. FPid is set only when the spawn succeeds.
ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment,
                           const std::string& stdout_path, const std::string& stderr_path) {
  std::vector<std::string> env = environment;
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings = {program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A non-empty path sends that stream to a created or truncated file; an empty one leaves it
  // shared with the test.
  for (const auto& [fd, path] :
       {std::pair{STDOUT_FILENO, &stdout_path}, std::pair{STDERR_FILENO, &stderr_path}}) {
    if (!path->empty())
      posix_spawn_file_actions_addopen(&actions, fd, path->c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0644);
  }
  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
    FPid = pid;
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
  // Kills and reaps a child that was never waited for, so none outlives the test or stays a
  // zombie.
  if (FPid > 0 && !FExited) {
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
  }
}

bool ChildProcess::Alive() const {
  // Signal 0 only checks that the process exists; an exited child that is not yet reaped still
  // counts as alive.
  return FPid > 0 && !FExited && ::kill(FPid, 0) == 0;
}

// Polls waitpid without blocking until the child is reaped or `patience` runs out. It returns -1
// for no child, an earlier reap, a timeout or an end by signal. After a timeout the child can be
// waited for again.
int ChildProcess::Wait(std::chrono::milliseconds patience) {
  if (FPid <= 0 || FExited) return -1;
  int status = 0;
  const bool ended = WaitFor([&] { return ::waitpid(FPid, &status, WNOHANG) == FPid; }, patience);
  if (!ended) return -1;
  FExited = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child that ignores SIGTERM makes this return -1; the destructor then kills it.
int ChildProcess::Stop() {
  if (FPid <= 0 || FExited) return -1;
  ::kill(FPid, SIGTERM);
  return Wait();
}

}  // namespace zarvo::fakes
