// service_supervisor_posix.cpp - the process supervisor: services as records and detached
// processes.
//
// A record "<folder>/<name>" holds the name, the program path (as a plain
// path, never quoted) and the start type. Starting double-forks so the
// service is nobody's child and is reaped by init; the grandchild's pid and
// its start time go to "<folder>/<name>.pid". A service is running while a
// process with that pid and start time exists and is no zombie. Stopping
// sends SIGTERM; the handle then reports stop pending, its checkpoint
// advancing with every query for up to the wait hint, so a caller can tell
// a slow stop from a stuck one.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/paths.h"
#include "platform/posix/service_managers_posix.h"
#include "platform/posix/state_folder_posix.h"

// The current environment, which SpawnDetached copies for the service.
extern char** environ;

namespace zarvo::platform::posix {
namespace {

constexpr mode_t kFolderMode = 0755;
constexpr long kErrorFileNotFound = 2;  // ERROR_FILE_NOT_FOUND
constexpr char kPidSuffix[] = ".pid";
// Record lines are matched by prefix at the start of a line, so the Name= prefix never matches a
// DisplayName= line.
constexpr char kNameField[] = "Name=";
constexpr char kDisplayNameField[] = "DisplayName=";
constexpr char kProgramField[] = "Program=";
constexpr char kStartTypeField[] = "StartType=";

// A pid paired with its start time from /proc; the pair tells a service's process apart from a
// later process that reuses the pid.
struct ProcessId {
  pid_t pid = 0;
  unsigned long long start_time = 0;
};

// The start time of a live (non-zombie) process, from /proc/<pid>/stat.
std::optional<unsigned long long> LiveStartTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  // The command name between parentheses may hold spaces and ')' itself, so the last ')' ends it
  // and the fields after it start at field 3.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::vector<std::string> tokens;
  std::string token;
  while (fields >> token) tokens.push_back(token);
  // tokens[0] is the state (field 3), tokens[19] the start time (field 22).
  if (tokens.size() < 20 || tokens[0] == "Z" || tokens[0] == "X") return std::nullopt;
  return std::strtoull(tokens[19].c_str(), nullptr, 10);
}

// Readers see either the old content or the whole new one, never a partial file; the temporary is
// '<path>.tmp', which is why names ending in .tmp are refused.
bool WriteFileAtomically(const std::string& path, const std::string& content) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    out.flush();
    if (!out) return false;
  }
  return ::rename(temporary.c_str(), path.c_str()) == 0;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> RecordField(const std::string& record_path, const char* field) {
  std::ifstream in(record_path);
  std::string line;
  const std::string prefix = field;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  return std::nullopt;
}

// Maps the errno of a failed step to a Windows error code; any errno other than these four becomes
// the request-timeout code.
long ErrorFromErrno(int error) {
  if (error == ENOENT || error == ENOTDIR) return kErrorFileNotFound;
  if (error == EACCES || error == EPERM) return kErrorAccessDenied;
  return kErrorServiceRequestTimeout;
}

// Starts `program` detached, with ZARVO_ROOT=`root`. kErrorSuccess and
// `started`, or a Windows error code.
long SpawnDetached(const std::string& program, const std::string& root, ProcessId& started) {
  // Everything the children need is made before fork: after it only
  // async-signal-safe calls are allowed.
  std::vector<std::string> env_strings;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry = *e;
    // ZARVO_ROOT is replaced by ours, and NOTIFY_SOCKET is dropped so the service's sd_notify
    // calls go nowhere instead of reaching a systemd unit the caller may run under.
    if (entry.rfind("ZARVO_ROOT=", 0) == 0 || entry.rfind("NOTIFY_SOCKET=", 0) == 0) continue;
    env_strings.push_back(entry);
  }
  env_strings.push_back("ZARVO_ROOT=" + root);
  std::vector<char*> envp;
  // envp points into env_strings, which must not change until execve.
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string program_copy = program;
  char* argv[] = {program_copy.data(), nullptr};

  int pid_pipe[2];
  int error_pipe[2];
  // Both pipes are close-on-exec: the service never inherits them, and a successful execve closes
  // the error pipe's write end, which the parent then reads as EOF.
  if (::pipe2(pid_pipe, O_CLOEXEC) != 0) return ErrorFromErrno(errno);
  if (::pipe2(error_pipe, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(pid_pipe[0]);
    ::close(pid_pipe[1]);
    return ErrorFromErrno(error);
  }
  const pid_t middle = ::fork();
  if (middle == 0) {
    ::setsid();
    // After setsid the grandchild is not a session leader, and once the middle process exits it is
    // no longer our child either.
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      // The signal mask and dispositions are inherited across exec; without resetting them, a
      // SIGTERM blocked by PrepareServiceProcess would never end the service, and an ignored
      // SIGPIPE would stay ignored.
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      struct sigaction default_action {};
      default_action.sa_handler = SIG_DFL;
      for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2, SIGCHLD})
        ::sigaction(sig, &default_action, nullptr);
      const int null_fd = ::open("/dev/null", O_RDWR);
      if (null_fd >= 0) {
        ::dup2(null_fd, STDIN_FILENO);
        ::dup2(null_fd, STDOUT_FILENO);
        ::dup2(null_fd, STDERR_FILENO);
        if (null_fd > STDERR_FILENO) ::close(null_fd);
      }
      // Keeps no folder busy; after this, a relative program path is resolved from '/'.
      if (::chdir("/") != 0) {
      }
      ::execve(argv[0], argv, envp.data());
      const int error = errno;
      // Reached only when execve failed; its errno goes to the parent.
      if (::write(error_pipe[1], &error, sizeof error) < 0) {
      }
      ::_exit(127);
    }
    // Reports the grandchild's pid, or -1 when the second fork failed.
    if (::write(pid_pipe[1], &grandchild, sizeof grandchild) < 0) {
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  ::close(pid_pipe[1]);
  ::close(error_pipe[1]);
  long result = kErrorSuccess;
  if (middle < 0) {
    result = ErrorFromErrno(errno);
  } else {
    int status = 0;
    // Reaps the middle process, which exits right after writing the pid, and retries when a signal
    // interrupts the wait.
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    pid_t grandchild = -1;
    if (::read(pid_pipe[0], &grandchild, sizeof grandchild) != sizeof grandchild ||
        grandchild <= 0) {
      result = kErrorServiceRequestTimeout;
    } else {
      int exec_error = 0;
      ssize_t n;
      // Blocks until the grandchild's execve succeeds (EOF, so n is 0) or fails (its errno
      // arrives); a missing program, for example, gives ENOENT and so code 2.
      while ((n = ::read(error_pipe[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
      }
      if (n == sizeof exec_error) {
        result = ErrorFromErrno(exec_error);
      } else {
        started.pid = grandchild;
        // Read before the service can end; a service that ended at once
        // counts as started and is found stopped at the next query.
        started.start_time = LiveStartTime(grandchild).value_or(0);
      }
    }
  }
  ::close(pid_pipe[0]);
  ::close(error_pipe[0]);
  return result;
}

// The service runs with '/' as its working folder, so a relative root must be resolved first; when
// realpath fails, as for a missing root, the root is passed on unchanged.
std::string AbsoluteRoot() {
  const std::string root = ZarvoRoot();
  char resolved[PATH_MAX];
  if (::realpath(root.c_str(), resolved) != nullptr) return resolved;
  return root;
}

// The stop request time and the checkpoint live in this handle only: another handle on the same
// service reports Running for as long as the process lives.
class SupervisedService : public ServiceHandle {
 public:
  // FPidFile is built from FRecord, so FRecord must stay declared first.
  SupervisedService(std::string folder, std::string name, std::shared_ptr<Clock> clock)
      : FRecord(JoinPath(folder, name)), FPidFile(FRecord + kPidSuffix), FClock(std::move(clock)) {}

  long QueryStatus(ServiceStatus& status) override {
    status = ServiceStatus{};
    const auto running = RunningProcess();
    if (!running) {
      // With no live process, the stop request is forgotten and any stale pid file is removed.
      FStopRequested.reset();
      ::unlink(FPidFile.c_str());
      status.state = ServiceState::Stopped;
      return kErrorSuccess;
    }
    if (!FStopRequested) {
      status.state = ServiceState::Running;
      return kErrorSuccess;
    }
    status.state = ServiceState::StopPending;
    status.wait_hint_ms = kSupervisorStopWaitHintMs;
    // Example: a stop at 0 s gives checkpoint 1, queries at 1 s and 2 s give 2 and 3, and a query
    // at 6 s keeps 3, so a stuck stop shows a checkpoint that no longer advances.
    if (FClock->Monotonic() - *FStopRequested <
        std::chrono::milliseconds(kSupervisorStopWaitHintMs))
      ++FCheckpoint;
    status.checkpoint = FCheckpoint;
    return kErrorSuccess;
  }

  long ControlStop(ServiceStatus& status) override {
    const auto running = RunningProcess();
    if (!running) {
      QueryStatus(status);
      return kErrorServiceNotActive;
    }
    if (::kill(running->pid, SIGTERM) != 0) {
      QueryStatus(status);
      return ErrorFromErrno(errno);
    }
    // A repeated stop sends SIGTERM again but keeps the first request's time, so the wait hint
    // counts from that first request.
    if (!FStopRequested) {
      FStopRequested = FClock->Monotonic();
      FCheckpoint = 0;
    }
    return QueryStatus(status);
  }

  long Start() override {
    // The record was deleted after this handle was opened.
    if (!Exists(FRecord)) return kErrorServiceMarkedForDelete;
    if (RunningProcess()) return kErrorServiceAlreadyRunning;
    const auto program = RecordField(FRecord, kProgramField);
    if (!program) return kErrorServiceDoesNotExist;
    ProcessId started;
    const long error = SpawnDetached(*program, AbsoluteRoot(), started);
    if (error != kErrorSuccess) return error;
    FStopRequested.reset();
    // Written only after a successful spawn, replacing any stale pid file.
    if (!WriteFileAtomically(FPidFile, std::to_string(started.pid) + " " +
                                           std::to_string(started.start_time) + "\n"))
      return kErrorAccessDenied;
    return kErrorSuccess;
  }

  long Delete() override {
    if (!Exists(FRecord)) return kErrorServiceMarkedForDelete;
    if (::unlink(FRecord.c_str()) != 0) return ErrorFromErrno(errno);
    // A pid file is kept while its process still runs.
    if (!RunningProcess()) ::unlink(FPidFile.c_str());
    return kErrorSuccess;
  }

 private:
  std::optional<ProcessId> RunningProcess() const {
    std::ifstream in(FPidFile);
    ProcessId id;
    // Pids of 1 and below are refused, so ControlStop never signals a process group, every
    // process, or init.
    if (!(in >> id.pid >> id.start_time) || id.pid <= 1) return std::nullopt;
    const auto start_time = LiveStartTime(id.pid);
    // A different start time means the pid now belongs to another process.
    if (!start_time || *start_time != id.start_time) return std::nullopt;
    return id;
  }

  std::string FRecord;
  std::string FPidFile;
  std::shared_ptr<Clock> FClock;
  std::optional<std::chrono::steady_clock::time_point> FStopRequested;
  uint32_t FCheckpoint = 0;
};

class SupervisorConnection : public ServiceManagerHandle {
 public:
  SupervisorConnection(std::string folder, std::shared_ptr<Clock> clock)
      : FFolder(std::move(folder)), FClock(std::move(clock)) {}

  std::unique_ptr<ServiceHandle> OpenService(const std::string& name, long& error) override {
    // Only names that have a record file can be opened.
    if (!ValidName(name) || !Exists(JoinPath(FFolder, name))) {
      error = kErrorServiceDoesNotExist;
      return nullptr;
    }
    error = kErrorSuccess;
    return std::make_unique<SupervisedService>(FFolder, name, FClock);
  }

  std::unique_ptr<ServiceHandle> CreateService(const ServiceConfig& config, long& error) override {
    const std::string program = ProgramPathFromCommandLine(config.binary_path_name);
    // The record is line-based, so a CR or LF in the program or the display name would add fields;
    // names themselves are checked by ValidName.
    if (!ValidName(config.service_name) || program.empty() ||
        program.find_first_of("\r\n") != std::string::npos ||
        config.display_name.find_first_of("\r\n") != std::string::npos) {
      error = kErrorInvalidParameter;
      return nullptr;
    }
    const std::string record = JoinPath(FFolder, config.service_name);
    if (Exists(record)) {
      error = kErrorServiceExists;
      return nullptr;
    }
    // Folders made here get mode 0755 whatever the umask.
    if (const int folder_error = MakeFolders(FFolder, kFolderMode); folder_error != 0) {
      error = ErrorFromErrno(folder_error);
      return nullptr;
    }
    // Example: name svc, display name Caller ID, program /opt/z/svc and start type 2 give four
    // lines: Name=svc, DisplayName=Caller ID, Program=/opt/z/svc and StartType=2.
    const std::string content = std::string(kNameField) + config.service_name + "\n" +
                                kDisplayNameField + config.display_name + "\n" + kProgramField +
                                program + "\n" + kStartTypeField +
                                std::to_string(static_cast<uint32_t>(config.start_type)) + "\n";
    if (!WriteFileAtomically(record, content)) {
      error = kErrorAccessDenied;
      return nullptr;
    }
    error = kErrorSuccess;
    return std::make_unique<SupervisedService>(FFolder, config.service_name, FClock);
  }

 private:
  // A name is a file name in the folder, and never one of the files kept
  // beside the records.
  static bool ValidName(const std::string& name) {
    // Refuses '.', '..', slashes, line breaks and the .pid and .tmp suffixes, so no service name
    // can land on another service's pid file or on a temporary file.
    return !name.empty() && name.find_first_of("/\r\n") == std::string::npos && name != "." &&
           name != ".." && !name.ends_with(kPidSuffix) && !name.ends_with(".tmp");
  }

  std::string FFolder;
  std::shared_ptr<Clock> FClock;
};

// Open always succeeds; every connection shares the same folder and clock.
class ProcessSupervisor : public ServiceControlManager {
 public:
  ProcessSupervisor(std::string folder, std::shared_ptr<Clock> clock)
      : FFolder(std::move(folder)), FClock(std::move(clock)) {}

  std::unique_ptr<ServiceManagerHandle> Open(long& error) override {
    error = kErrorSuccess;
    return std::make_unique<SupervisorConnection>(FFolder, FClock);
  }

 private:
  std::string FFolder;
  std::shared_ptr<Clock> FClock;
};

}  // namespace

std::unique_ptr<ServiceControlManager> MakeProcessSupervisor(std::string services_folder,
                                                             std::shared_ptr<Clock> clock) {
  return std::make_unique<ProcessSupervisor>(std::move(services_folder), std::move(clock));
}

}  // namespace zarvo::platform::posix
