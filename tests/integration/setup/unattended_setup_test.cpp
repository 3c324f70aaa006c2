// unattended_setup_test.cpp - the real ZarvoCallerIDSetup, unattended and without a display.
//
// The setup program and a settings file naming a free port lie in a folder
// of a temporary ZARVO_ROOT. "ZarvoCallerIDSetup S x", run without DISPLAY,
// WAYLAND_DISPLAY or QT_QPA_PLATFORM, imports the settings, writes the
// service program and the device library, and has the process supervisor
// start the service, which then answers on the imported port. A second run
// over it stops and removes that service and starts the new one. The test
// stops the service it caused in the end, whatever happened.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "tests/fakes/child_process.h"
#include "tests/fakes/http_test_client.h"
#include "tests/fakes/loopback.h"
#include "tests/fakes/service_settings.h"
#include "tests/fakes/temp_root.h"
#include "tests/fakes/wait_for.h"

namespace zarvo::fakes {
namespace {

constexpr char kServiceName[] = "CallerID_Service";
const std::vector<std::string> kSuccessLines = {"Uninstalling ZarvoCallerID service ...",
                                                "Installing service ...",
                                                "OpenSCManager Service ...",
                                                "Createing Service ...",
                                                "Starting Service ...",
                                                "Complete."};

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
  const std::string out_path = root + "/setup-out.txt";
  const std::string err_path = root + "/setup-err.txt";
  RunResult result;
  {
    ChildProcess setup(
        program, args,
        EnvironmentWithout({"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "ZARVO_ROOT="},
                           {"ZARVO_ROOT=" + root}),
        out_path, err_path);
    if (!setup.Running()) return result;
    result.exit_code = setup.Wait();
  }  // one that has not ended is killed here, before its output is read
  result.out = TempRoot::ReadFile(out_path);
  result.err = TempRoot::ReadFile(err_path);
  return result;
}

// The whole answer to GetStatus, or "" when the service does not answer
// (yet).
std::string GetStatus(uint16_t port) {
  try {
    return SendRaw(port,
                   "GET /Orvelle/Tamsk/CallerID/GetStatus HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                   "Connection: close\r\n\r\n");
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
  std::istringstream in(TempRoot::ReadFile(
      platform::JoinPath(platform::StateFolder(), "services/") + kServiceName + ".pid"));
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
    FSetupFolder = FRoot.path() + "/setup";
    std::filesystem::create_directories(FSetupFolder);
    FProgram = FSetupFolder + "/ZarvoCallerIDSetup";
    std::filesystem::copy_file(ZARVO_SETUP_PROGRAM, FProgram);
  }
  void WriteSettings(uint16_t port) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", port);
    FRoot.WriteFile(
        "setup/ZarvoCallerID.reg",
        std::string("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\") +
            kServiceSettingsKey + "]\r\n\"Port\"=dword:" + hex +
            "\r\n\"CallHistoryFilePath\"=\"\"\r\n\"CallLogBaseURL\"=\"\"\r\n");
  }

  TempRoot FRoot;
  std::string FSetupFolder;
  std::string FProgram;
};

TEST_F(UnattendedSetupTest, InstallsStartsAndReinstallsTheService) {
  const uint16_t port = UnusedLoopbackPort();
  WriteSettings(port);
  ServiceCleanup cleanup;

  const RunResult first = RunWithoutDisplay(FProgram, {"S", "x"}, FRoot.path());
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(Lines(first.out), kSuccessLines);
  EXPECT_EQ(first.err, "");

  // The settings imported, both files written.
  auto registry = platform::OpenMachineRegistry();
  auto key = registry->OpenKey(platform::RegHive::LocalMachine, kServiceSettingsKey,
                               platform::RegAccess::ReadOnly);
  ASSERT_NE(key, nullptr);
  const auto stored = key->QueryValue("Port");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->type, platform::RegType::DWord);
  EXPECT_EQ(stored->data, (std::vector<uint8_t>{static_cast<uint8_t>(port & 0xFF),
                                                static_cast<uint8_t>(port >> 8), 0, 0}));
  const std::string service_program =
      platform::JoinPath(platform::WindowsFolder(), platform::ServiceProgramFileName());
  EXPECT_EQ(TempRoot::ReadFile(service_program), TempRoot::ReadFile(ZARVO_SERVICE_PROGRAM));
  EXPECT_EQ(TempRoot::ReadFile(
                platform::JoinPath(platform::SystemFolder(), platform::DeviceLibraryFileName())),
            TempRoot::ReadFile(ZARVO_DEVICE_LIBRARY));

  // The supervisor started it, and it answers on the imported port.
  ASSERT_TRUE(WaitFor([&] { return AnswersWithStatus(port); })) << GetStatus(port);
  const pid_t first_pid = ServicePid();
  ASSERT_GT(first_pid, 0);

  // The reinstall: the running service is stopped and removed first.
  const RunResult second = RunWithoutDisplay(FProgram, {"S", "x"}, FRoot.path());
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(Lines(second.out), kSuccessLines);
  EXPECT_TRUE(WaitFor([&] { return ProcessGone(first_pid); }));
  ASSERT_TRUE(WaitFor([&] { return AnswersWithStatus(port); })) << GetStatus(port);
  const pid_t second_pid = ServicePid();
  EXPECT_GT(second_pid, 0);
  EXPECT_NE(second_pid, first_pid);
}

TEST_F(UnattendedSetupTest, WithoutDisplayOrSwitchNothingHappens) {
  WriteSettings(UnusedLoopbackPort());
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"S"}, {"x", "S"}}) {
    const RunResult run = RunWithoutDisplay(FProgram, args, FRoot.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(platform::RegistryFile()));
  EXPECT_FALSE(std::filesystem::exists(platform::WindowsFolder()));
}

}  // namespace
}  // namespace zarvo::fakes
