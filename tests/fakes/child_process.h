// child_process.h - a built program that an integration test starts and ends.
//
// The program runs with an environment the test composes from its own (see
// EnvironmentWithout), optionally with its standard output and error in
// files. A child the test has not seen end is killed when the object goes,
// so a failing test leaves no process behind. Only the POSIX side exists:
// the tests that run real programs are built on Linux.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/fakes/wait_for.h"

namespace zarvo::fakes {

// The test process's environment ("NAME=value" entries) without those that
// begin with one of `dropped` ("NAME=" drops one variable, a bare prefix
// such as "ZARVO_DEVICE_" a family), followed by `added`.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& dropped,
                                            const std::vector<std::string>& added = {});

class ChildProcess {
 public:
  // Starts `program` with `args` and exactly `environment`. A non-empty
  // `stdout_path` or `stderr_path` receives that stream (created or
  // truncated).
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& environment, const std::string& stdout_path = {},
               const std::string& stderr_path = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Whether the program was started at all.
  bool Running() const { return FPid > 0; }
  // Its process id; -1 when it was not started.
  int Pid() const { return FPid; }
  // Started, not yet seen to end, and still there.
  bool Alive() const;
  // Waits for the end; the exit status, or -1 when it has not ended within
  // `patience` or ended by a signal.
  int Wait(std::chrono::milliseconds patience = std::chrono::seconds(60));
  // Sends SIGTERM and waits for the end, as Wait.
  int Stop();

 private:
  int FPid = -1;
  bool FExited = false;
};

}  // namespace zarvo::fakes
