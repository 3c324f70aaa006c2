// service_faults_test.cpp - the real ZarvoCallerIDService under faults a
// machine deals out: the device library missing or broken at start and
// put in place later, the settings store damaged while the service runs,
// and SIGTERM at random moments of calls and uploads.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "platform/registry.h"
#include "tests/fakes/child_process.h"
#include "tests/fakes/device_control_client.h"
#include "tests/fakes/loopback.h"
#include "tests/fakes/recording_http_server.h"
#include "tests/fakes/service_settings.h"
#include "tests/fakes/temp_root.h"
#include "tests/fakes/wait_for.h"

namespace zarvo::fakes {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kBinDir = ZARVO_BIN_DIR;
// The packaged unit's TimeoutStopSec: systemd kills a service that takes longer.
constexpr auto kStopTime = 15s;

// Empty, or one JSON object of history entries followed by CR LF; "" when
// it is, else what is wrong.
std::string HistoryProblem(const std::string& text, size_t* entries = nullptr) {
  if (entries) *entries = 0;
  if (text.empty()) return "";
  if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n") return "no CR LF at the end";
  rapidjson::Document doc;
  doc.Parse(text.c_str(), text.size() - 2);
  if (doc.HasParseError() || !doc.IsObject()) return "not a JSON object";
  static const char* const kMembers[] = {"Line",    "Number",  "StartDate", "StartTime",
                                         "EndDate", "EndTime", "Type"};
  for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
    const auto& e = it->value;
    if (!e.IsObject() || e.MemberCount() != 7) return "an entry without its seven members";
    size_t i = 0;
    for (auto m = e.MemberBegin(); m != e.MemberEnd(); ++m, ++i)
      if (std::string(m->name.GetString()) != kMembers[i]) return "members out of order";
    const std::string type = e["Type"].GetString();
    if (type != "In" && type != "Out" && type != "Missed") return "type " + type;
  }
  if (entries) *entries = doc.MemberCount();
  return "";
}

class ServiceUnderFaults : public ::testing::Test {
 protected:
  std::vector<std::string> Environment(const std::string& extra = {}) const {
    std::vector<std::string> added = {
        "ZARVO_ROOT=" + FRoot.path(),
        "ZARVO_DEVICE_CONTROL=127.0.0.1:" + std::to_string(FControlPort)};
    if (!extra.empty()) added.push_back(extra);
    return EnvironmentWithout({"ZARVO_DEVICE_"}, added);
  }
  bool LogHas(const std::string& text) const {
    return TempRoot::ReadFile(FLogPath).find(text) != std::string::npos;
  }
  size_t LogCount(const std::string& text) const {
    const std::string log = TempRoot::ReadFile(FLogPath);
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  // The device connected, and a first ring taken after the warm-up.
  void ConnectDevice(DeviceControlClient& control) {
    ASSERT_TRUE(WaitFor([&] { return control.Connect(FControlPort); }));
    const size_t connects = LogCount("Service GetDeviceConnect OK : ");
    ASSERT_EQ(control.Send("connect 8 33333333 ZSIM-7 FW 1.2"), "OK");
    ASSERT_TRUE(WaitFor([&] { return LogCount("Service GetDeviceConnect OK : ") > connects; }));
    const size_t rings = LogCount("Service GetRing OK : ");
    ASSERT_TRUE(
        RingUntilTaken(control, 1, [&] { return LogCount("Service GetRing OK : ") > rings; }));
  }
  // An answered call on `line`, saved once its hang-up has been handled.
  void AnsweredCall(DeviceControlClient& control, int line, const std::string& number) {
    const size_t hang_ups = LogCount("Service GetHockOn OK, Code : 8, ");
    const std::string l = std::to_string(line);
    ASSERT_EQ(control.Send("callerid " + l + " " + number), "OK");
    ASSERT_EQ(control.Send("answer " + l), "OK");
    ASSERT_EQ(control.Send("hookon " + l), "OK");
    ASSERT_TRUE(WaitFor([&] { return LogCount("Service GetHockOn OK, Code : 8, ") > hang_ups; }));
  }
  std::string History() const { return TempRoot::ReadFile(FHistoryPath); }

  TempRoot FRoot;
  std::string FLogPath = FRoot.WriteFile("var/log/CallerIDLog.txt", "");
  std::string FHistoryPath = FRoot.WriteFile("data/history.json", "");
  uint16_t FControlPort = UnusedLoopbackPort();
};

// The service installed under the root without its device library: the
// monitor fails to load it (missing, then a broken file) and is started
// again until the real library is in place, which then serves calls. The
// settings store damaged meanwhile fails the next device connection's
// settings reads, reported in the trace, and calls still reach the history.
TEST_F(ServiceUnderFaults, DeviceLibraryComesBackAndADamagedStoreIsReported) {
  WriteServiceSettings({{"Port", platform::MakeDWordValue(UnusedLoopbackPort())},
                        {"CallHistoryFilePath", platform::MakeStringValue(FHistoryPath)}});
  const std::string bin = FRoot.Make("opt/zarvo-callerid/bin");
  const std::string lib = FRoot.Make("opt/zarvo-callerid/lib");
  fs::create_directories(bin);
  fs::create_directories(lib);
  fs::copy_file(kBinDir + "/ZarvoCallerIDService", bin + "/ZarvoCallerIDService");
  const std::string library = lib + "/libDllZarvoCaller.so";
  ChildProcess service(bin + "/ZarvoCallerIDService", {}, Environment());
  ASSERT_TRUE(service.Running());

  ASSERT_TRUE(WaitFor([&] { return LogCount("Service DLL Access Error : ") >= 2; }));
  FRoot.WriteFile("opt/zarvo-callerid/lib/libDllZarvoCaller.so", "not a shared object");
  const size_t errors = LogCount("Service DLL Access Error : ");
  ASSERT_TRUE(WaitFor([&] { return LogCount("Service DLL Access Error : ") > errors + 1; }));
  EXPECT_FALSE(LogHas("Service DLL Access OK : "));
  // In place the way an installer puts it: whole, under its final name.
  fs::copy_file(kBinDir + "/libDllZarvoCaller.so", library + ".new");
  fs::rename(library + ".new", library);
  ASSERT_TRUE(WaitFor([&] { return LogHas("Service DLL Access OK : "); }));
  ASSERT_TRUE(service.Alive());

  DeviceControlClient control;
  ConnectDevice(control);
  AnsweredCall(control, 2, "5211");
  ASSERT_TRUE(WaitFor([&] { return History().find("\"5211\"") != std::string::npos; }));

  // The store damaged while the service runs: the next connection's
  // settings reads fail, which the trace reports, and nothing else stops.
  {
    std::fstream f(platform::RegistryFile(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(0);
    f << "this is no longer a settings store!";
  }
  ASSERT_EQ(control.Send("disconnect"), "OK");
  ASSERT_TRUE(WaitFor([&] { return LogHas("Service GetDeviceDisConnect OK :"); }));
  ASSERT_EQ(control.Send("connect 8 33333333 ZSIM-7 FW 1.2"), "OK");
  ASSERT_TRUE(WaitFor([&] { return LogHas("Service GETCONNECT Error Line 1725 : "); }));
  AnsweredCall(control, 3, "5311");
  ASSERT_TRUE(WaitFor([&] { return History().find("\"5311\"") != std::string::npos; }));
  size_t entries = 0;
  EXPECT_EQ(HistoryProblem(History(), &entries), "");
  EXPECT_EQ(entries, 2u);

  EXPECT_TRUE(service.Alive());
  ::kill(service.Pid(), SIGTERM);
  EXPECT_EQ(service.Wait(kStopTime), 0);
}

// Rounds of: start, calls on random lines and uploads to receivers that
// answer late or never, SIGTERM at a random moment. Each time the service
// exits 0 within its stop time, the history file is a whole history that
// holds at least what the earlier rounds saved, and no temporary file is
// left beside it. ZARVO_TEST_SEED replays a run.
TEST_F(ServiceUnderFaults, SigtermAtRandomMomentsLeavesAWholeHistory) {
  unsigned seed = std::random_device{}();
  if (const char* given = std::getenv("ZARVO_TEST_SEED")) seed = std::stoul(given);
  std::cout << "seed " << seed << " (ZARVO_TEST_SEED=" << seed << " replays it)" << std::endl;
  RecordProperty("seed", std::to_string(seed));
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };

  // Every other upload is left hanging, so some are in flight at the stop.
  RecordingHttpServer receiver([](auto&, size_t index) {
    return index % 2 ? ScriptedReply::NeverAnswer() : ScriptedReply::Answer(200, "ok");
  });
  WriteServiceSettings({{"Port", platform::MakeDWordValue(UnusedLoopbackPort())},
                        {"CallHistoryFilePath", platform::MakeStringValue(FHistoryPath)},
                        {"CallLogBaseURL", platform::MakeStringValue(receiver.BaseURL())},
                        {"CallLogTimeout", platform::MakeDWordValue(30)},
                        {"StatusBaseURL", platform::MakeStringValue(receiver.BaseURL())},
                        {"StatusInterval", platform::MakeDWordValue(1)},
                        {"CallHistoryBaseURL", platform::MakeStringValue(receiver.BaseURL())},
                        {"CallHistoryInterval", platform::MakeDWordValue(1)}});

  constexpr int kRounds = 5;
  size_t saved = 0;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ChildProcess service(kBinDir + "/ZarvoCallerIDService", {}, Environment());
    ASSERT_TRUE(service.Running());
    DeviceControlClient control;
    ConnectDevice(control);
    if (HasFatalFailure()) return;

    // One whole call, so that every round adds to the history, then pieces
    // of calls and the stop at a random point of the last steps (their
    // handling is not waited for).
    AnsweredCall(control, pick(1, 8), "77" + std::to_string(round));
    if (HasFatalFailure()) return;
    const int steps = pick(2, 14);
    for (int step = 0; step < steps; ++step) {
      const std::string line = std::to_string(pick(1, 8));
      static const char* const kSteps[] = {"ring ",    "callerid ", "answer ", "hookon ",
                                           "hookoff ", "dial ",     "missed ", "hookon "};
      std::string command = kSteps[pick(0, 7)] + line;
      if (command.rfind("callerid", 0) == 0) command += " 0912" + std::to_string(pick(0, 9999));
      if (command.rfind("dial", 0) == 0) command += " " + std::to_string(pick(0, 99));
      EXPECT_EQ(control.Send(command), "OK") << command;
      std::this_thread::sleep_for(std::chrono::milliseconds(pick(0, 250)));
    }
    ::kill(service.Pid(), SIGTERM);
    EXPECT_EQ(service.Wait(kStopTime), 0) << "no clean exit within the stop time";

    size_t entries = 0;
    EXPECT_EQ(HistoryProblem(History(), &entries), "") << History();
    EXPECT_GE(entries, std::min<size_t>(saved + 1, 200));
    saved = entries;
    for (const auto& e : fs::directory_iterator(FRoot.path() + "/data"))
      EXPECT_EQ(e.path().filename(), "history.json");
  }
  EXPECT_GT(receiver.RequestCount(), 0u);
}

}  // namespace
}  // namespace zarvo::fakes
