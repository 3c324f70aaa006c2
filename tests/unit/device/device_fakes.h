// device_fakes.h - a scripted device library, a recording uplink and
// predictable call IDs for the device monitor's tests.
#pragma once

#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/guid.h"
#include "service/device/device_library.h"
#include "service/uplink/uplink.h"

namespace zarvo::fakes {

// Events come off `events` one per GetNewAnswer; the fetch calls read the
// event announced last. Device queries answer from their scripts (one
// answer each, then the default). A call named in `failing` throws.
class ScriptedDevice : public service::DeviceLibrary {
 public:
  // One scripted device event; `Push` never sets `line_count`, so pushed events keep the default
  // of 8, and that is what `GetDeviceConnect` reports after them.
  struct Event {
    uint8_t code = 0;
    int16_t line = 0;
    std::string text;
    int16_t line_count = 8;
  };

  // Consumed front first, one per `GetNewAnswer`; once it is empty, `GetNewAnswer` returns code 0
  // and leaves the last announced event in place for the fetch calls.
  std::deque<Event> events;
  // Each entry answers one `Get_Line_NO`; when none are left, `line_number_default` is returned.
  std::deque<std::string> line_number_answers;
  std::string line_number_default = "L08";
  std::deque<std::string> line_status_answers;
  std::string line_status_default = "33333333";
  std::string firmware = "FW 1.0";
  std::string serial = "SER-1";
  // `Call` records the name before it throws, so a failing call still shows up in `calls` and in
  // `CallCount`.
  std::set<std::string> failing;
  std::vector<std::string> calls;  // names of the calls made, in order

  void Push(uint8_t code, int16_t line = 0, std::string text = {}) {
    events.push_back(Event{code, line, std::move(text)});
  }
  // Counts every recorded call with this name, including calls that threw. For example, calls
  // {"GetRing","GetAnswer","GetRing"} give 2 for "GetRing".
  size_t CallCount(const std::string& name) const {
    size_t n = 0;
    for (const auto& c : calls) n += c == name;
    return n;
  }

  // The call is recorded, and may throw, before any event is taken, so a failing `GetNewAnswer`
  // leaves `events` untouched.
  uint8_t GetNewAnswer() override {
    Call("GetNewAnswer");
    if (events.empty()) return 0;
    FCurrent = events.front();
    events.pop_front();
    return FCurrent.code;
  }
  service::LineFetch GetAnswer() override { return Fetch("GetAnswer"); }
  service::LineFetch GetCallerID() override { return Fetch("GetCallerID"); }
  service::LineFetch GetHockOn() override { return Fetch("GetHockOn"); }
  service::LineFetch GetHockOff() override { return Fetch("GetHockOff"); }
  service::LineFetch GetDialNumber2() override { return Fetch("GetDialNumber2"); }
  service::LineFetch GetRing() override { return Fetch("GetRing"); }
  service::LineFetch GetLineDisconnect() override { return Fetch("GetLineDisconnect"); }
  service::LineFetch GetMissedCall() override { return Fetch("GetMissedCall"); }
  void GetDeviceConnect(int16_t& line_count) override {
    Call("GetDeviceConnect");
    line_count = FCurrent.line_count;
  }
  // The comma operator records the call first, which may throw, and only then yields `firmware`.
  std::string GetFirmware_Ver() override { return Call("GetFirmware_Ver"), firmware; }
  std::string Get_Line_NO() override {
    Call("Get_Line_NO");
    return Next(line_number_answers, line_number_default);
  }
  std::string GetVerDevice() override { return Call("GetVerDevice"), serial; }
  std::string GetLineStatus() override {
    Call("GetLineStatus");
    return Next(line_status_answers, line_status_default);
  }
  void GetDeviceDisConnect() override { Call("GetDeviceDisConnect"); }

 private:
  // Every device query passes through here, so naming a query in `failing` makes it throw
  // `DeviceCallError` with the text "<name> failed".
  void Call(const std::string& name) {
    calls.push_back(name);
    if (failing.count(name)) throw service::DeviceCallError(name + " failed");
  }
  service::LineFetch Fetch(const std::string& name) {
    Call(name);
    return service::LineFetch{FCurrent.line, FCurrent.text};
  }
  // Pops one scripted answer, or returns `fallback` and changes nothing when none are left. For
  // example, answers {"L04"} with fallback "L08" give "L04" and then "L08" on every later call.
  static std::string Next(std::deque<std::string>& answers, const std::string& fallback) {
    if (answers.empty()) return fallback;
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
  }

  Event FCurrent;
};

// Keeps the arguments of each uplink call in call order. `events` and `event_settings` grow
// together, so index i pairs a text with the settings it was sent with.
class RecordingUplink : public service::Uplink {
 public:
  struct Upload {
    std::string base_url;
    std::string serial;
  };
  std::vector<std::string> events;
  std::vector<service::CallLogSettings> event_settings;
  std::vector<Upload> status_uploads;
  std::vector<Upload> call_history_uploads;
  int publications = 0;

  void SendCallEvent(const std::string& text, const service::CallLogSettings& settings) override {
    events.push_back(text);
    event_settings.push_back(settings);
  }
  void StartStatusUpload(const std::string& url, const std::string& serial) override {
    status_uploads.push_back({url, serial});
  }
  void StartCallHistoryUpload(const std::string& url, const std::string& serial) override {
    call_history_uploads.push_back({url, serial});
  }
  void PublicationDone() override { ++publications; }
};

// "00000000-0000-0000-0000-000000000001", "...0002", ...
class SequentialGuids : public platform::GuidGenerator {
 public:
  // The counter is incremented first, so the first ID handed out is `Guid(1)`.
  std::string NewGuidText() override { return Guid(++FCount); }
  static std::string Guid(int n) {
    char text[40];
    // Zero-pads n to 12 digits after a fixed 24-character prefix. For example, n = 2 gives
    // "00000000-0000-0000-0000-000000000002", which is 36 characters plus NUL inside the 40-byte
    // buffer.
    std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%012d", n);
    return text;
  }
  // The number of IDs handed out so far.
  int Count() const { return FCount; }

 private:
  int FCount = 0;
};

}  // namespace zarvo::fakes
