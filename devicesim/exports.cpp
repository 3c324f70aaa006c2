// exports.cpp - the sixteen entry points of the simulated DllZarvoCaller.
//
// The simulation starts at the first GetVerDll (the first call a monitor
// makes): the control channel when ZARVO_DEVICE_CONTROL is set, the demo
// scenario when ZARVO_DEVICE_DEMO=1. Both live in one static object whose
// destructor stops and joins their threads, which runs when the library
// is unloaded (or the process ends), so loading and unloading the library
// again and again leaves nothing behind.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "common/text/utf.h"
#include "devicesim/control_server.h"
#include "devicesim/demo_scenario.h"
#include "devicesim/sim_device.h"
#include "platform/charset.h"
#include "platform/module_residency.h"
#include "platform/system_string.h"
#include "service/device/device_entry_points.h"

namespace zarvo::devicesim {
namespace {

constexpr char kControlVariable[] = "ZARVO_DEVICE_CONTROL";
constexpr char kDemoVariable[] = "ZARVO_DEVICE_DEMO";

class Simulation {
 public:
  ~Simulation() {
    // The demo feeds the device, so it stops first.
    FDemo.reset();
    FServer.reset();
  }

  SimDevice& Device() { return FDevice; }

  void StartOnce() {
    std::call_once(FStarted, [this] {
      if (const char* control = std::getenv(kControlVariable); control && *control) {
        const auto address = ParseControlAddress(control);
        if (!address) {
          std::fprintf(stderr, "DllZarvoCaller: %s=%s is not a loopback host:port\n",
                       kControlVariable, control);
        } else {
          try {
            FServer = std::make_unique<ControlServer>(FDevice, *address);
          } catch (const std::exception& e) {
            std::fprintf(stderr, "DllZarvoCaller: %s\n", e.what());
          }
        }
      }
      if (const char* demo = std::getenv(kDemoVariable); demo && std::strcmp(demo, "1") == 0)
        FDemo = std::make_unique<DemoPlayer>(FDevice);
    });
  }

 private:
  SimDevice FDevice;
  std::once_flag FStarted;
  std::unique_ptr<ControlServer> FServer;
  std::unique_ptr<DemoPlayer> FDemo;
};

Simulation& Sim() {
  static Simulation simulation;
  return simulation;
}

// A wide output: a system wide string (a BSTR on Windows), released by the
// caller.
void SetWide(char16_t** out, const std::string& utf8) {
  if (out == nullptr) return;
  *out = platform::AllocateSystemWideString(text::Utf8ToUtf16(utf8));
}

// Fills a buffer of spaces: the text in the system code page, cut to the
// buffer's length (its spaces), the rest left as spaces.
void FillBuffer(char* buffer, const std::string& utf8) {
  if (buffer == nullptr) return;
  const size_t capacity = std::strlen(buffer);
  const std::string bytes = platform::Utf8ToSystemCodePage(utf8);
  std::memcpy(buffer, bytes.data(), bytes.size() < capacity ? bytes.size() : capacity);
}

int32_t FetchLine(int16_t* line) {
  const SimEvent event = Sim().Device().Current();
  if (line != nullptr) *line = event.line;
  return 0;
}

}  // namespace
}  // namespace zarvo::devicesim

using zarvo::devicesim::FetchLine;
using zarvo::devicesim::FillBuffer;
using zarvo::devicesim::SetWide;
using zarvo::devicesim::Sim;

extern "C" {

ZARVO_DEVICE_EXPORT int32_t ZARVO_STDCALL GetVerDll(char16_t** text) {
  // The simulation's threads are joined when the library's statics go.
  zarvo::platform::KeepOwnModuleLoaded();
  Sim().StartOnce();
  SetWide(text, zarvo::devicesim::SimDevice::kVersionText);
  return 0;
}

ZARVO_DEVICE_EXPORT uint16_t ZARVO_STDCALL GetNewAnswer(char* /*buffer300*/) {
  return Sim().Device().NextEvent();
}

ZARVO_DEVICE_EXPORT int32_t ZARVO_STDCALL GetAnswer(int32_t*, int16_t* line) {
  return FetchLine(line);
}

ZARVO_DEVICE_EXPORT int32_t ZARVO_STDCALL GetCallerID(int32_t*, int16_t* line, char* buffer300) {
  FillBuffer(buffer300, Sim().Device().Current().text);
  return FetchLine(line);
}

ZARVO_DEVICE_EXPORT int32_t ZARVO_STDCALL GetHockOn(int32_t*, int16_t* line, int16_t*) {
  return FetchLine(line);
}

ZARVO_DEVICE_EXPORT int32_t ZARVO_STDCALL GetHockOff(int32_t*, int16_t* line) {
  return FetchLine(line);
}

ZARVO_DEVICE_EXPORT int32_t ZARVO_STDCALL GetDialNumber2(int32_t*, int16_t* line, char* buffer100) {
  FillBuffer(buffer100, Sim().Device().Current().text);
  return FetchLine(line);
}

ZARVO_DEVICE_EXPORT int32_t ZARVO_STDCALL GetRing(int32_t*, int16_t* line, int16_t*) {
  return FetchLine(line);
}

ZARVO_DEVICE_EXPORT int32_t ZARVO_STDCALL GetLineDisconnect(int32_t*, int16_t* line) {
  return FetchLine(line);
}

ZARVO_DEVICE_EXPORT int32_t ZARVO_STDCALL GetMissedCall(int32_t*, int16_t* line, int16_t*) {
  return FetchLine(line);
}

ZARVO_DEVICE_EXPORT int32_t ZARVO_STDCALL GetDeviceConnect(int32_t*, int16_t*,
                                                           int16_t* line_count) {
  if (line_count != nullptr) *line_count = Sim().Device().Current().line_count;
  return 0;
}

ZARVO_DEVICE_EXPORT int32_t ZARVO_STDCALL GetFirmware_Ver(char16_t** text) {
  SetWide(text, Sim().Device().Firmware());
  return 0;
}

ZARVO_DEVICE_EXPORT int32_t ZARVO_STDCALL Get_Line_NO(char16_t** text) {
  SetWide(text, Sim().Device().LineNumberText());
  return 0;
}

ZARVO_DEVICE_EXPORT int32_t ZARVO_STDCALL GetVerDevice(char16_t** text) {
  SetWide(text, Sim().Device().Serial());
  return 0;
}

ZARVO_DEVICE_EXPORT int32_t ZARVO_STDCALL GetLineStatus(char16_t** text) {
  SetWide(text, Sim().Device().LineStatus());
  return 0;
}

ZARVO_DEVICE_EXPORT int32_t ZARVO_STDCALL GetDeviceDisConnect(int32_t*) {
  return 0;
}

}  // extern "C"

// The exports have exactly the signatures the monitor calls through.
namespace zarvo::service {
static_assert(std::is_same_v<decltype(&::GetVerDll), GetVerDllFn>);
static_assert(std::is_same_v<decltype(&::GetNewAnswer), GetNewAnswerFn>);
static_assert(std::is_same_v<decltype(&::GetAnswer), GetAnswerFn>);
static_assert(std::is_same_v<decltype(&::GetCallerID), GetCallerIDFn>);
static_assert(std::is_same_v<decltype(&::GetHockOn), GetHockOnFn>);
static_assert(std::is_same_v<decltype(&::GetHockOff), GetHockOffFn>);
static_assert(std::is_same_v<decltype(&::GetDialNumber2), GetDialNumber2Fn>);
static_assert(std::is_same_v<decltype(&::GetRing), GetRingFn>);
static_assert(std::is_same_v<decltype(&::GetLineDisconnect), GetLineDisconnectFn>);
static_assert(std::is_same_v<decltype(&::GetMissedCall), GetMissedCallFn>);
static_assert(std::is_same_v<decltype(&::GetDeviceConnect), GetDeviceConnectFn>);
static_assert(std::is_same_v<decltype(&::GetFirmware_Ver), GetFirmware_VerFn>);
static_assert(std::is_same_v<decltype(&::Get_Line_NO), Get_Line_NOFn>);
static_assert(std::is_same_v<decltype(&::GetVerDevice), GetVerDeviceFn>);
static_assert(std::is_same_v<decltype(&::GetLineStatus), GetLineStatusFn>);
static_assert(std::is_same_v<decltype(&::GetDeviceDisConnect), GetDeviceDisConnectFn>);
}  // namespace zarvo::service
