// device_answers_fuzzer.cpp - libFuzzer target: what the device library answers.
//
// The device monitor runs on entry points whose every answer comes from
// the input, in whatever order the monitor asks: event codes, line numbers,
// the 8-bit texts of the caller-ID and digit buffers, the UTF-16 line-number
// and line-status texts and the line count, with the clock moving on
// between passes. They reach the monitor through the real binding. After
// every pass the published status and history, and every CallEvent handed
// to the uplink, must be JSON objects; anything else aborts.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/json/json_reader.h"
#include "platform/registry.h"
#include "platform/whole_files.h"
#include "service/device/device_library.h"
#include "service/device/device_monitor.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/memory_registry.h"
#include "tests/unit/device/device_fakes.h"

namespace {

namespace service = zarvo::service;

FuzzedDataProvider* input = nullptr;

// A call fails now and then, as a device that goes away does.
void MaybeFail() {
  if (input->ConsumeIntegralInRange<uint8_t>(0, 31) == 0) throw std::runtime_error("device gone");
}

int16_t Line() {
  return input->ConsumeBool() ? input->ConsumeIntegralInRange<int16_t>(0, 9)
                              : input->ConsumeIntegral<int16_t>();
}

void FillBuffer(char* buffer, size_t size) {
  const std::string text = input->ConsumeRandomLengthString(size);
  std::memcpy(buffer, text.data(), text.size());
  if (input->ConsumeBool() && text.size() < size) buffer[text.size()] = '\0';
}

char16_t* Wide() {
  if (input->ConsumeIntegralInRange<uint8_t>(0, 15) == 0) return nullptr;
  const std::string bytes = input->ConsumeRandomLengthString(64);
  const size_t units = bytes.size() / 2;
  auto* text = static_cast<char16_t*>(std::malloc((units + 1) * sizeof(char16_t)));
  std::memcpy(text, bytes.data(), units * sizeof(char16_t));
  text[units] = u'\0';
  return text;
}

extern "C" {
int32_t ZARVO_STDCALL FuzzWide(char16_t** out) {
  MaybeFail();
  *out = Wide();
  return 0;
}
uint16_t ZARVO_STDCALL FuzzNewAnswer(char* buffer) {
  if (input->remaining_bytes() == 0) return 0;
  FillBuffer(buffer, service::kNewAnswerBufferSize);
  static constexpr uint16_t kCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20};
  return input->ConsumeBool() ? input->PickValueInArray(kCodes)
                              : input->ConsumeIntegral<uint16_t>();
}
int32_t ZARVO_STDCALL FuzzLine(int32_t*, int16_t* line) {
  MaybeFail();
  *line = Line();
  return 0;
}
int32_t ZARVO_STDCALL FuzzLine16(int32_t*, int16_t* line, int16_t*) {
  MaybeFail();
  *line = Line();
  return 0;
}
int32_t ZARVO_STDCALL FuzzCallerID(int32_t*, int16_t* line, char* buffer) {
  MaybeFail();
  *line = Line();
  FillBuffer(buffer, service::kCallerIDBufferSize);
  return 0;
}
int32_t ZARVO_STDCALL FuzzDial(int32_t*, int16_t* line, char* buffer) {
  MaybeFail();
  *line = Line();
  FillBuffer(buffer, service::kDialNumberBufferSize);
  return 0;
}
int32_t ZARVO_STDCALL FuzzConnect(int32_t*, int16_t*, int16_t* count) {
  MaybeFail();
  *count = input->ConsumeBool() ? input->ConsumeIntegralInRange<int16_t>(-1, 9)
                                : input->ConsumeIntegral<int16_t>();
  return 0;
}
int32_t ZARVO_STDCALL FuzzDisConnect(int32_t*) {
  MaybeFail();
  return 0;
}
}

class FuzzLibrary : public zarvo::platform::DynamicLibrary {
 public:
  void* Resolve(const char* name) override {
    static const std::map<std::string, void*> symbols = {
        {"GetVerDll", reinterpret_cast<void*>(&FuzzWide)},
        {"GetNewAnswer", reinterpret_cast<void*>(&FuzzNewAnswer)},
        {"GetAnswer", reinterpret_cast<void*>(&FuzzLine)},
        {"GetCallerID", reinterpret_cast<void*>(&FuzzCallerID)},
        {"GetHockOn", reinterpret_cast<void*>(&FuzzLine16)},
        {"GetHockOff", reinterpret_cast<void*>(&FuzzLine)},
        {"GetDialNumber2", reinterpret_cast<void*>(&FuzzDial)},
        {"GetRing", reinterpret_cast<void*>(&FuzzLine16)},
        {"GetLineDisconnect", reinterpret_cast<void*>(&FuzzLine)},
        {"GetMissedCall", reinterpret_cast<void*>(&FuzzLine16)},
        {"GetDeviceConnect", reinterpret_cast<void*>(&FuzzConnect)},
        {"GetFirmware_Ver", reinterpret_cast<void*>(&FuzzWide)},
        {"Get_Line_NO", reinterpret_cast<void*>(&FuzzWide)},
        {"GetVerDevice", reinterpret_cast<void*>(&FuzzWide)},
        {"GetLineStatus", reinterpret_cast<void*>(&FuzzWide)},
        {"GetDeviceDisConnect", reinterpret_cast<void*>(&FuzzDisConnect)},
    };
    auto it = symbols.find(name);
    return it == symbols.end() ? nullptr : it->second;
  }
};

void RequireObject(const std::string& text, const char* what) {
  rapidjson::Document doc;
  if (zarvo::json::ParseJson(doc, text) && doc.IsObject()) return;
  std::fprintf(stderr, "device_answers_fuzzer: %s is not a JSON object:\n%s\n", what, text.c_str());
  std::abort();
}

// A bound on the passes of one input, so every input runs quickly.
constexpr int kMostPasses = 400;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  input = &provider;

  auto library = std::make_shared<FuzzLibrary>();
  service::DeviceEntryPoints points;
  points.GetVerDll = service::ResolveGetVerDll(*library);
  if (!service::ResolveOthers(*library, points)) std::abort();
  const auto device = service::BindDeviceLibrary(library, points);

  auto clock = std::make_shared<zarvo::fakes::FakeClock>();
  service::DiagnosticLog log(clock);
  zarvo::fakes::MemoryRegistry registry;
  registry.Set(service::kSettingsKeyPath, "CallLogBaseURL",
               zarvo::platform::MakeStringValue("http://127.0.0.1:9/calllog"));
  service::SettingsReaders settings(registry, log);
  service::HostState state;
  state.ServicePort = 13647;
  zarvo::fakes::SequentialGuids guids;
  zarvo::fakes::RecordingUplink uplink;
  // No history file is named, so nothing is written.
  const auto files = zarvo::platform::SystemWholeFileWriter();
  service::DeviceMonitor monitor(
      service::DeviceMonitorContext{state, log, settings, *clock, guids, uplink, *files, nullptr});
  monitor.Start("192.168.1.10");
  monitor.AttachDevice(*device);

  size_t events_checked = 0;
  for (int pass = 0; pass < kMostPasses && provider.remaining_bytes() > 0; ++pass) {
    monitor.Poll();
    // Nothing is published before the first event.
    const std::string status = state.CopyStatusText();
    if (!status.empty()) {
      RequireObject(status, "the status");
      RequireObject(state.CopyCallHistoryText(), "the call history");
    }
    for (; events_checked < uplink.events.size(); ++events_checked)
      RequireObject(uplink.events[events_checked], "a CallEvent");
    clock->Advance(std::chrono::milliseconds(provider.ConsumeIntegral<uint8_t>() * 250));
  }
  input = nullptr;
  return 0;
}
