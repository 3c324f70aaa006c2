// unattended_setup_test.cpp - the real ZarvoCallerIDSetup, unattended and without a display.
//
// The setup program and a settings file naming a free port lie in a folder
// of a temporary ZARVO_ROOT. "ZarvoCallerIDSetup S x", run without DISPLAY,
// WAYLAND_DISPLAY or QT_QPA_PLATFORM, imports the settings, writes the
// service program and the device library, and has the process supervisor
// start the service, which then answers on the imported port. A second run
// over it stops and removes that service and starts the new one. The test
// stops the service it caused in the end, whatever happened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "tests/fakes/temp_root.h"

extern char** environ;

namespace zarvo::testing {
namespace {

using namespace std::chrono_literals;
namespace net = boost::asio;
using net::ip::tcp;

constexpr char kSettingsKey[] = "Software\\OrvelleTamsk\\ZarvoCallerID\\v1";
constexpr char kServiceName[] = "CallerID_Service";
constexpr auto kPatience = 60s;
const std::vector<std::string> kSuccessLines = {"Uninstalling ZarvoCallerID service ...",
                                                "Installing service ...",
                                                "OpenSCManager Service ...",
                                                "Createing Service ...",
                                                "Starting Service ...",
                                                "Complete."};

uint16_t FreeLoopbackPort() {
  net::io_context io;
  tcp::acceptor acceptor(io, {net::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the program without any display, in `root`, and waits for its end.
RunResult RunWithoutDisplay(const std::string& program, const std::vector<std::string>& args,
                            const std::string& root) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool dropped = false;
    for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "ZARVO_ROOT="})
      dropped = dropped || entry.rfind(name, 0) == 0;
    if (!dropped) env.push_back(entry);
  }
  env.push_back("ZARVO_ROOT=" + root);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings = {program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::string out_path = root + "/setup-out.txt";
  const std::string err_path = root + "/setup-err.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  RunResult result;
  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;
  int status = 0;
  const bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  } else if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  }
  result.out = ReadAll(out_path);
  result.err = ReadAll(err_path);
  return result;
}

// The status line GetStatus answers with, or "" when the service does not
// answer (yet).
std::string GetStatus(uint16_t port) {
  try {
    net::io_context io;
    tcp::socket socket(io);
    socket.connect({net::ip::make_address("127.0.0.1"), port});
    const std::string request =
        "GET /Orvelle/Tamsk/CallerID/GetStatus HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Connection: close\r\n\r\n";
    net::write(socket, net::buffer(request));
    std::string response;
    boost::system::error_code ec;
    net::read(socket, net::dynamic_buffer(response), ec);
    return response;
  } catch (const std::exception&) {
    return "";
  }
}

bool AnswersWithStatus(uint16_t port) {
  const std::string response = GetStatus(port);
  return response.rfind("HTTP/1.1 200", 0) == 0 &&
         response.find("{\"result\":[\"") != std::string::npos;
}

// The pid the supervisor recorded for the service, or 0.
pid_t ServicePid() {
  std::istringstream in(
      ReadAll(platform::JoinPath(platform::StateFolder(), "services/") + kServiceName + ".pid"));
  pid_t pid = 0;
  in >> pid;
  return pid;
}

bool ProcessGone(pid_t pid) {
  return pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH);
}

// Stops and removes the service through the same supervisor, at the end of
// the test whatever its outcome.
class ServiceCleanup {
 public:
  ~ServiceCleanup() {
    long error = 0;
    auto manager = platform::OpenMachineServiceManager()->Open(error);
    if (!manager) return;
    auto service = manager->OpenService(kServiceName, error);
    if (!service) return;
    platform::ServiceStatus status;
    service->ControlStop(status);
    WaitFor([&] {
      return service->QueryStatus(status) != platform::kErrorSuccess ||
             status.state == platform::ServiceState::Stopped;
    });
    service->Delete();
  }
};

class UnattendedSetupTest : public ::testing::Test {
 protected:
  UnattendedSetupTest() {
    setup_folder_ = root_.path() + "/setup";
    std::filesystem::create_directories(setup_folder_);
    program_ = setup_folder_ + "/ZarvoCallerIDSetup";
    std::filesystem::copy_file(ZARVO_SETUP_PROGRAM, program_);
  }
  void WriteSettings(uint16_t port) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", port);
    root_.WriteFile(
        "setup/ZarvoCallerID.reg",
        std::string("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\") +
            kSettingsKey + "]\r\n\"Port\"=dword:" + hex +
            "\r\n\"CallHistoryFilePath\"=\"\"\r\n\"CallLogBaseURL\"=\"\"\r\n");
  }

  TempRoot root_;
  std::string setup_folder_;
  std::string program_;
};

TEST_F(UnattendedSetupTest, InstallsStartsAndReinstallsTheService) {
  const uint16_t port = FreeLoopbackPort();
  WriteSettings(port);
  ServiceCleanup cleanup;

  const RunResult first = RunWithoutDisplay(program_, {"S", "x"}, root_.path());
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(Lines(first.out), kSuccessLines);
  EXPECT_EQ(first.err, "");

  // The settings imported, both files written.
  auto registry = platform::OpenMachineRegistry();
  auto key = registry->OpenKey(platform::RegHive::LocalMachine, kSettingsKey,
                               platform::RegAccess::ReadOnly);
  ASSERT_NE(key, nullptr);
  const auto stored = key->QueryValue("Port");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->type, platform::RegType::DWord);
  EXPECT_EQ(stored->data, (std::vector<uint8_t>{static_cast<uint8_t>(port & 0xFF),
                                                static_cast<uint8_t>(port >> 8), 0, 0}));
  const std::string service_program =
      platform::JoinPath(platform::WindowsFolder(), platform::ServiceProgramFileName());
  EXPECT_EQ(ReadAll(service_program), ReadAll(ZARVO_SERVICE_PROGRAM));
  EXPECT_EQ(
      ReadAll(platform::JoinPath(platform::SystemFolder(), platform::DeviceLibraryFileName())),
      ReadAll(ZARVO_DEVICE_LIBRARY));

  // The supervisor started it, and it answers on the imported port.
  ASSERT_TRUE(WaitFor([&] { return AnswersWithStatus(port); })) << GetStatus(port);
  const pid_t first_pid = ServicePid();
  ASSERT_GT(first_pid, 0);

  // The reinstall: the running service is stopped and removed first.
  const RunResult second = RunWithoutDisplay(program_, {"S", "x"}, root_.path());
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(Lines(second.out), kSuccessLines);
  EXPECT_TRUE(WaitFor([&] { return ProcessGone(first_pid); }));
  ASSERT_TRUE(WaitFor([&] { return AnswersWithStatus(port); })) << GetStatus(port);
  const pid_t second_pid = ServicePid();
  EXPECT_GT(second_pid, 0);
  EXPECT_NE(second_pid, first_pid);
}

TEST_F(UnattendedSetupTest, WithoutDisplayOrSwitchNothingHappens) {
  WriteSettings(FreeLoopbackPort());
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"S"}, {"x", "S"}}) {
    const RunResult run = RunWithoutDisplay(program_, args, root_.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(platform::RegistryFile()));
  EXPECT_FALSE(std::filesystem::exists(platform::WindowsFolder()));
}

}  // namespace
}  // namespace zarvo::testing
