// service_call_test.cpp - the real ZarvoCallerIDService with the simulated
// device library beside it: a whole call driven through the device's
// control channel ends up in the history file and the trace file, and a
// SIGTERM stops the service cleanly.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

#include "platform/registry.h"
#include "tests/fakes/child_process.h"
#include "tests/fakes/device_control_client.h"
#include "tests/fakes/loopback.h"
#include "tests/fakes/service_settings.h"
#include "tests/fakes/temp_root.h"
#include "tests/fakes/wait_for.h"

namespace zarvo::fakes {
namespace {

TEST(ServiceWithSimulatedDevice, WholeCallReachesHistoryAndTrace) {
  TempRoot root;
  const std::string log_path = root.WriteFile("var/log/CallerIDLog.txt", "");
  const std::string history_path = root.path() + "/history.json";
  WriteServiceSettings({{"Port", platform::MakeDWordValue(UnusedLoopbackPort())},
                        {"CallHistoryFilePath", platform::MakeStringValue(history_path)}});
  const uint16_t control_port = UnusedLoopbackPort();
  // No device settings of the caller's: the test's own channel only.
  ChildProcess service(std::string(ZARVO_BIN_DIR) + "/ZarvoCallerIDService", {},
                       EnvironmentWithout({"ZARVO_DEVICE_"}, {"ZARVO_ROOT=" + root.path(),
                                                              "ZARVO_DEVICE_CONTROL=127.0.0.1:" +
                                                                  std::to_string(control_port)}));
  ASSERT_TRUE(service.Running());
  const auto log_has = [&](const std::string& text) {
    return TempRoot::ReadFile(log_path).find(text) != std::string::npos;
  };

  DeviceControlClient control;
  ASSERT_TRUE(WaitFor([&] { return control.Connect(control_port); }));
  ASSERT_EQ(control.Send("connect 8 33333333 ZSIM-7 FW 1.2"), "OK");
  ASSERT_TRUE(WaitFor([&] { return log_has("Service GetDeviceConnect OK : "); }));
  // Rings in the monitor's first one and a half seconds are only consumed;
  // ring until one is taken.
  ASSERT_TRUE(RingUntilTaken(control, 1, [&] { return log_has("Service GetRing OK : "); }));
  ASSERT_EQ(control.Send("callerid 1 09121234567"), "OK");
  ASSERT_EQ(control.Send("answer 1"), "OK");
  ASSERT_EQ(control.Send("hookon 1"), "OK");
  ASSERT_TRUE(WaitFor([&] { return log_has("Service GetHockOn OK, Code : 8, "); }));
  // The entry is saved at the answer already, with no EndDate; the hang-up
  // saves it again after its log line.
  ASSERT_TRUE(WaitFor([&] {
    const std::string text = TempRoot::ReadFile(history_path);
    return text.find("\"In\"") != std::string::npos &&
           text.find("\"EndDate\":\"\"") == std::string::npos;
  }));

  const std::string history = TempRoot::ReadFile(history_path);
  ASSERT_GE(history.size(), 2u);
  EXPECT_EQ(history.substr(history.size() - 2), "\r\n");
  rapidjson::Document doc;
  doc.Parse(history.c_str(), history.size() - 2);
  ASSERT_TRUE(doc.IsObject()) << history;
  ASSERT_EQ(doc.MemberCount(), 1u) << history;
  const auto& call = doc.MemberBegin()->value;
  EXPECT_EQ(doc.MemberBegin()->name.GetStringLength(), 36u);
  EXPECT_EQ(call["Line"].GetInt(), 1);
  EXPECT_STREQ(call["Number"].GetString(), "9121234567");
  EXPECT_STRNE(call["EndDate"].GetString(), "");
  EXPECT_STREQ(call["Type"].GetString(), "In");

  EXPECT_EQ(service.Stop(), 0);
  const std::string log = TempRoot::ReadFile(log_path);
  size_t at = 0;
  for (const char* line :
       {"Service TThreadCallerID.Execute : ", "Service DLL Access OK : ",
        "Service NewAnswer OK  Ans = 9 : ", "Service GetDeviceConnect OK : ",
        "Service Get_Line_NO OK L08 : ", "Service GetLineStatus Line8, Value = 3\r\n",
        "Service GetRing OK : ", "Service GetCallerID OK Tel 9121234567 : ", "Service Answer OK : ",
        "Service GetHockOn OK, Line1 : ", "Service GetHockOn OK, Code : 8, ", "Service Stop : "}) {
    const size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
    at = found;
  }
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;
}

}  // namespace
}  // namespace zarvo::fakes
