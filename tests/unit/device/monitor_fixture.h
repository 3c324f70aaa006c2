// monitor_fixture.h - a DeviceMonitor on a scripted device, a fake clock,
// an in-memory settings store and a real trace file in a temporary root.
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/json/compact_json.h"
#include "service/device/device_monitor.h"
#include "tests/fakes/failing_disk.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/memory_registry.h"
#include "tests/fakes/temp_root.h"
#include "tests/unit/device/device_fakes.h"

namespace zarvo::fakes {

// Event codes as GetNewAnswer reports them.
enum : uint8_t {
  kAnswer = 1,
  kCallerID = 2,
  kHockOn = 3,
  kHockOff = 4,
  kDigits = 5,
  kRing = 6,
  kLineDown = 7,
  kMissed = 8,
  kConnect = 9,
  kDisConnect = 10,
  kLineUp = 20,
};

inline constexpr char kCallLogURL[] = "http://127.0.0.1:9/calllog";
// The clock starts at 15/12/2026 10:30:00.
inline constexpr char kYesterdayJson[] = "14\\/12\\/2026";

class MonitorTest : public ::testing::Test {
 protected:
  MonitorTest() {
    FLogPath = FRoot.WriteFile("var/log/CallerIDLog.txt", "");
    FLog.OpenAtCreation(FLogPath);
    FState.ServicePort = 13647;
    SetSetting("CallLogBaseURL", kCallLogURL);
  }

  void SetSetting(const std::string& name, const std::string& text) {
    FRegistry.Set(service::kSettingsKeyPath, name, platform::MakeStringValue(text));
  }

  // Creates and starts the monitor (start steps 2 to 5).
  void StartMonitor(const std::string& history_path = "") {
    FState.CallHistoryFilePath = history_path;
    FMonitor = std::make_unique<service::DeviceMonitor>(service::DeviceMonitorContext{
        FState, FLog, FSettings, *FClock, FGuids, FUplink, FDisk, nullptr});
    FMonitor->Start("192.168.1.10");
    FMonitor->AttachDevice(FDevice);
  }

  // The 15 polls of the warm-up, with nothing pending.
  void WarmUp() {
    for (int i = 0; i < service::kWarmUpPolls; ++i) FMonitor->Poll();
  }

  // Start, warm-up and a device with `status` line digits; the events sent
  // so far are forgotten.
  void StartConnected(const std::string& status = "33333333", const std::string& line_no = "L08",
                      const std::string& history_path = "") {
    StartMonitor(history_path);
    WarmUp();
    FDevice.line_status_default = status;
    FDevice.line_number_default = line_no;
    Event(kConnect);
    FUplink.events.clear();
    FUplink.event_settings.clear();
  }

  // One event through a whole pass.
  void Event(uint8_t code, int16_t line = 0, const std::string& text = {}) {
    FDevice.Push(code, line, text);
    FMonitor->Poll();
  }
  // A pass with nothing pending (the timers).
  void Idle() { FMonitor->Poll(); }
  void Advance(int seconds) { FClock->Advance(std::chrono::seconds(seconds)); }

  // The published "LineN" entry in compact form; "" when there is none.
  std::string Line(int n) {
    rapidjson::Document doc;
    doc.Parse(FState.CopyStatusText().c_str());
    if (!doc.IsObject()) return "";
    const std::string name = "Line" + std::to_string(n);
    auto it = doc.FindMember(name.c_str());
    return it == doc.MemberEnd() ? "" : json::WriteCompact(it->value);
  }

  std::vector<std::string> LogLines() const {
    const std::string text = TempRoot::ReadFile(FLogPath);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
  bool Logged(const std::string& line) const {
    for (const auto& l : LogLines())
      if (l == line) return true;
    return false;
  }
  // Forgets the lines written so far.
  void ClearLog() { FRoot.WriteFile("var/log/CallerIDLog.txt", ""); }

  // Call ID n, and "ID<n>" for a call ID in a text.
  static std::string ID(int n) { return SequentialGuids::Guid(n); }
  static std::string Short(const std::string& id) {
    for (int n = 1; n < 1000; ++n)
      if (id == ID(n)) return "ID" + std::to_string(n);
    return id;
  }

  // The history as "<id> L<line> <number> <start>-<end> <type>" per pair
  // (times only; every test stays on one day).
  std::vector<std::string> History() {
    rapidjson::Document doc;
    doc.Parse(FState.CopyCallHistoryText().c_str());
    std::vector<std::string> out;
    if (!doc.IsObject()) return out;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
      const auto& e = it->value;
      out.push_back(Short(it->name.GetString()) + " L" + std::to_string(e["Line"].GetInt()) + " " +
                    e["Number"].GetString() + " " + e["StartTime"].GetString() + "-" +
                    e["EndTime"].GetString() + " " + e["Type"].GetString());
    }
    return out;
  }

  TempRoot FRoot;
  std::string FLogPath;
  std::shared_ptr<FakeClock> FClock = std::make_shared<FakeClock>();
  service::DiagnosticLog FLog{FClock};
  MemoryRegistry FRegistry;
  service::SettingsReaders FSettings{FRegistry, FLog};
  service::HostState FState;
  SequentialGuids FGuids;
  RecordingUplink FUplink;
  ScriptedDevice FDevice;
  FailingDisk FDisk;
  std::unique_ptr<service::DeviceMonitor> FMonitor;
};

}  // namespace zarvo::fakes
