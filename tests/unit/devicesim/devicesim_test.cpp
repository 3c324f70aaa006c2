// devicesim_test.cpp - the simulated device: its control language, event
// queue and answers, the TCP control channel, the demo scenario, and the
// built library loaded and unloaded again and again.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "devicesim/control_commands.h"
#include "devicesim/control_server.h"
#include "devicesim/demo_scenario.h"
#include "devicesim/sim_device.h"
#include "platform/dynamic_library.h"
#include "service/device/device_library.h"
#include "tests/fakes/device_control_client.h"
#include "tests/fakes/environment.h"
#include "tests/fakes/loopback.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::devicesim {
namespace {

TEST(ControlLanguage, CommandsQueueTheirEvents) {
  const struct {
    const char* line;
    uint16_t code;
    int16_t event_line;
    const char* text;
  } cases[] = {
      {"ring 2", service::kDeviceRing, 2, ""},
      {"callerid 3 +98 912 \"x\"", service::kDeviceCallerID, 3, "+98 912 \"x\""},
      {"callerid 4", service::kDeviceCallerID, 4, ""},
      {"answer 1", service::kDeviceAnswer, 1, ""},
      {"hookoff 8", service::kDeviceHockOff, 8, ""},
      {"hookon 8\r", service::kDeviceHockOn, 8, ""},
      {"dial 1 0215", service::kDeviceDialNumber, 1, "0215"},
      {"missed 9", service::kDeviceMissedCall, 9, ""},
      {"linedown 0", service::kDeviceLineDisconnect, 0, ""},
      {"lineup -3", service::kDeviceLineConnect, -3, ""},
      {"raw 15", 15, 0, ""},
      {"raw 265 2 abc", 265, 2, "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    SimDevice device;
    EXPECT_EQ(ExecuteControlLine(device, c.line), "OK");
    EXPECT_EQ(device.NextEvent(), c.code);
    const SimEvent event = device.Current();
    EXPECT_EQ(event.line, c.event_line);
    EXPECT_EQ(event.text, c.text);
    EXPECT_EQ(device.NextEvent(), 0);
  }
}

TEST(ControlLanguage, BadCommandsAreRefusedWithAReason) {
  const char* bad[] = {"",     "ring",      "ring x",           "ring 40000",
                       "dial", "explode 1", "connect 10 3 S F", "connect 8",
                       "raw",  "raw 70000", "raw 1 x",          "disconnect now"};
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    SimDevice device;
    const std::string answer = ExecuteControlLine(device, line);
    EXPECT_EQ(answer.substr(0, 4), "ERR ");
    EXPECT_GT(answer.size(), 4u);
    EXPECT_EQ(device.Pending(), 0u);
  }
}

TEST(SimulatedDevice, AnswersFromTheLastConnectUntilScripted) {
  SimDevice device;
  EXPECT_EQ(device.LineStatus(), "Not Found");
  EXPECT_EQ(device.LineNumberText(), "-1");
  ASSERT_EQ(ExecuteControlLine(device, "connect 4 3120 ZS-1 FW 2.1"), "OK");
  EXPECT_EQ(device.NextEvent(), service::kDeviceConnect);
  EXPECT_EQ(device.Current().line_count, 4);
  EXPECT_EQ(device.LineNumberText(), "L04");
  EXPECT_EQ(device.LineStatus(), "3120");
  EXPECT_EQ(device.Serial(), "ZS-1");
  EXPECT_EQ(device.Firmware(), "FW 2.1");
  ASSERT_EQ(ExecuteControlLine(device, "linecount -1"), "OK");
  ASSERT_EQ(ExecuteControlLine(device, "linestatus Not Found"), "OK");
  EXPECT_EQ(device.LineNumberText(), "-1");
  EXPECT_EQ(device.LineNumberText(), "-1");  // until the next connect
  EXPECT_EQ(device.LineStatus(), "Not Found");
  ASSERT_EQ(ExecuteControlLine(device, "linestatus"), "OK");
  EXPECT_EQ(device.LineStatus(), "");
  ASSERT_EQ(ExecuteControlLine(device, "connect 8 33333333 ZS-2 FW"), "OK");
  EXPECT_EQ(device.LineNumberText(), "L08");
  EXPECT_EQ(device.LineStatus(), "33333333");
  ASSERT_EQ(ExecuteControlLine(device, "disconnect"), "OK");
  EXPECT_EQ(device.Serial(), "ZS-2");  // the last device's serial stays
}

// A script sent before a connect is meant for that connect's queries: the
// connect keeps it, and only a connect after the script has answered drops
// it. Each script (line count, line status) counts on its own.
TEST(SimulatedDevice, ScriptSentBeforeAConnectAnswersThatConnect) {
  SimDevice device;
  ASSERT_EQ(ExecuteControlLine(device, "linecount -1"), "OK");
  ASSERT_EQ(ExecuteControlLine(device, "linestatus Not Found"), "OK");
  ASSERT_EQ(ExecuteControlLine(device, "connect 4 3120 ZS-1 FW"), "OK");
  EXPECT_EQ(device.LineNumberText(), "-1");
  EXPECT_EQ(device.LineNumberText(), "-1");  // until the next connect
  // A second connect before the line status was ever asked keeps that
  // script, and drops the line count that has answered.
  ASSERT_EQ(ExecuteControlLine(device, "connect 2 33 ZS-1 FW"), "OK");
  EXPECT_EQ(device.LineNumberText(), "L02");
  EXPECT_EQ(device.LineStatus(), "Not Found");
  ASSERT_EQ(ExecuteControlLine(device, "connect 3 312 ZS-1 FW"), "OK");
  EXPECT_EQ(device.LineStatus(), "312");
  EXPECT_EQ(device.LineNumberText(), "L03");

  // Connect, then script (the order that used to be the only one) still
  // answers the same connect, and the next connect drops it.
  ASSERT_EQ(ExecuteControlLine(device, "linestatus"), "OK");
  EXPECT_EQ(device.LineStatus(), "");
  ASSERT_EQ(ExecuteControlLine(device, "connect 3 333 ZS-1 FW"), "OK");
  EXPECT_EQ(device.LineStatus(), "333");

  // Several connects queued before the service polls: the script waits for
  // the first queries, whichever connect they follow.
  ASSERT_EQ(ExecuteControlLine(device, "linecount L9"), "OK");
  ASSERT_EQ(ExecuteControlLine(device, "connect 1 3 ZS-1 FW"), "OK");
  ASSERT_EQ(ExecuteControlLine(device, "connect 5 33333 ZS-1 FW"), "OK");
  EXPECT_EQ(device.LineNumberText(), "L9");
  ASSERT_EQ(ExecuteControlLine(device, "disconnect"), "OK");
  EXPECT_EQ(device.LineNumberText(), "L9");  // a disconnect drops nothing
  ASSERT_EQ(ExecuteControlLine(device, "connect 6 333333 ZS-1 FW"), "OK");
  EXPECT_EQ(device.LineNumberText(), "L06");
}

TEST(SimulatedDevice, QueueHasALimit) {
  SimDevice device;
  for (size_t i = 0; i < SimDevice::kQueueLimit; ++i)
    ASSERT_TRUE(device.Queue(SimEvent{service::kDeviceRing, 1, "", 0}));
  EXPECT_EQ(ExecuteControlLine(device, "ring 1"), "ERR queue full");
}

TEST(ControlAddressText, OnlyLoopbackAddressesAreTaken) {
  const auto v4 = ParseControlAddress("127.0.0.1:13648");
  ASSERT_TRUE(v4);
  EXPECT_EQ(v4->host, "127.0.0.1");
  EXPECT_EQ(v4->port, 13648);
  EXPECT_TRUE(ParseControlAddress("localhost:1"));
  EXPECT_TRUE(ParseControlAddress("[::1]:13648"));
  for (const char* bad : {"0.0.0.0:13648", "192.168.1.2:13648", "127.0.0.1", "127.0.0.1:",
                          "127.0.0.1:70000", "127.0.0.1:x", ":13648", "example.com:80"})
    EXPECT_FALSE(ParseControlAddress(bad)) << bad;
}

TEST(ControlChannel, AnswersEveryLineOnLoopback) {
  SimDevice device;
  ControlServer server(device, {"127.0.0.1", 0});
  fakes::DeviceControlClient client;
  ASSERT_TRUE(client.Connect(server.Port()));
  EXPECT_EQ(client.Send("connect 8 33333333 S F"), "OK");
  EXPECT_EQ(client.Send("callerid 2 0912"), "OK");
  EXPECT_EQ(client.Send("bogus"), "ERR unknown command bogus");
  fakes::DeviceControlClient second;
  ASSERT_TRUE(second.Connect(server.Port()));
  EXPECT_EQ(second.Send("ring 3"), "OK");
  EXPECT_EQ(device.Pending(), 3u);
  // A line without end that outgrows the limit closes the connection.
  EXPECT_EQ(second.Send(std::string(5000, 'x')), "ERR line too long");
}

TEST(DemoScenario, EveryStepIsAValidCommand) {
  SimDevice device;
  for (const auto* steps : {&DemoOpening(), &DemoRound()})
    for (const DemoStep& step : *steps)
      EXPECT_EQ(ExecuteControlLine(device, step.command), "OK") << step.command;
  ASSERT_EQ(device.NextEvent(), service::kDeviceConnect);
  EXPECT_EQ(device.Current().line_count, 8);
  std::set<uint16_t> codes;
  while (uint16_t code = device.NextEvent()) codes.insert(code);
  for (uint16_t code :
       {service::kDeviceRing, service::kDeviceCallerID, service::kDeviceAnswer,
        service::kDeviceHockOn, service::kDeviceHockOff, service::kDeviceMissedCall,
        service::kDeviceDialNumber, service::kDeviceLineDisconnect, service::kDeviceLineConnect})
    EXPECT_TRUE(codes.count(code)) << code;
}

TEST(DemoScenario, PlayerStopsPromptlyWhenDestroyed) {
  SimDevice device;
  { DemoPlayer player(device); }
  SUCCEED();  // reaching here means the player's thread was joined
}

// The built library, loaded from the system folder of a temporary root.
class BuiltLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = FRoot.path() + "/opt/zarvo-callerid/lib";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(ZARVO_DEVICE_LIBRARY, folder + "/libDllZarvoCaller.so");
  }
  fakes::TempRoot FRoot;
};

TEST_F(BuiltLibrary, LoadsDrivesAndUnloadsAgainAndAgain) {
  const uint16_t port = fakes::UnusedLoopbackPort();
  fakes::SetEnvironment("ZARVO_DEVICE_CONTROL", ("127.0.0.1:" + std::to_string(port)));
  fakes::SetEnvironment("ZARVO_DEVICE_DEMO", "1");
  auto loader = platform::SystemLibraryLoader();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto library = loader->Load("DllZarvoCaller.dll");
    ASSERT_TRUE(library);
    service::DeviceEntryPoints points;
    points.GetVerDll = service::ResolveGetVerDll(*library);
    ASSERT_TRUE(points.GetVerDll);
    ASSERT_TRUE(service::ResolveOthers(*library, points));
    EXPECT_EQ(service::CallGetVerDll(points.GetVerDll), SimDevice::kVersionText);
    auto device = service::BindDeviceLibrary(library, points);
    {
      fakes::DeviceControlClient client;
      ASSERT_TRUE(client.Connect(port));
      ASSERT_EQ(client.Send("connect 4 3120 ZS-9 FW 9"), "OK");
      ASSERT_EQ(client.Send("callerid 2 \xC3\xA9 0912"), "OK");
    }
    EXPECT_EQ(device->GetNewAnswer(), 9);
    int16_t count = 0;
    device->GetDeviceConnect(count);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(device->Get_Line_NO(), "L04");
    EXPECT_EQ(device->GetVerDevice(), "ZS-9");
    EXPECT_EQ(device->GetNewAnswer(), 2);
    const auto caller = device->GetCallerID();
    EXPECT_EQ(caller.line, 2);
    EXPECT_NE(caller.text.find("0912"), std::string::npos);
    device.reset();
    library.reset();  // unloads: the channel and the demo stop
    EXPECT_FALSE(fakes::ListeningOnLoopback(port)) << "the control channel outlived the library";
  }
  fakes::UnsetEnvironment("ZARVO_DEVICE_CONTROL");
  fakes::UnsetEnvironment("ZARVO_DEVICE_DEMO");
}

}  // namespace
}  // namespace zarvo::devicesim
