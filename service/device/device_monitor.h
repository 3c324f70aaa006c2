// device_monitor.h - the device monitor's telephone logic, without threads.
//
// `DeviceMonitor` owns everything one run of the monitor thread keeps:
// StatusModel, CallHistoryModel with its file, `LineCalls`, the line count,
// the device serial and the call-log settings. `Poll` is one pass of the
// monitor's loop without its wait: one GetNewAnswer, the handler of the
// reported event (or the timers when nothing is pending), and the
// publication of both texts. Each handler is one unit of work: a failure
// abandons the rest of it, writes the handler's trace line, and the pass
// goes on. Tests drive this class directly with a scripted device library,
// a fake clock and a recording uplink.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/sync/stop_signal.h"
#include "platform/clock.h"
#include "platform/guid.h"
#include "service/device/call_event.h"
#include "service/device/call_history.h"
#include "service/device/device_library.h"
#include "service/device/status_model.h"
#include "service/host/diagnostic_log.h"
#include "service/host/host_state.h"
#include "service/host/settings_readers.h"
#include "service/uplink/uplink.h"

namespace zarvo::service {

// Polls up to this count (the first one and a half seconds) only consume
// line events.
inline constexpr int kWarmUpPolls = 15;

inline constexpr char kStatusModelErrorText[] =
    "Unable to create ZharvoCallerID JSon model. Please restart CallerID_Service from windows "
    "services";
inline constexpr char kCallHistoryModelErrorText[] =
    "Unable to create call history JSon model. Please restart CallerID_Service from windows "
    "services";

struct DeviceMonitorContext {
  HostState& state;
  DiagnosticLog& log;
  SettingsReaders& settings;
  platform::Clock& clock;
  platform::GuidGenerator& guids;
  Uplink& uplink;
  // Writes the history file.
  platform::WholeFileWriter& files;
  // Cuts the device queries' short waits when the monitor is asked to stop.
  const sync::StopSignal* stop = nullptr;
};

class DeviceMonitor {
 public:
  explicit DeviceMonitor(DeviceMonitorContext context);

  // The start steps before the library is loaded: empty models, line count
  // 0, `LocalIPAddress` (stored in the host state too), the inaccessible
  // template, the history file, cleared `LineCalls`.
  void Start(const std::string& local_ip_address);
  // The library the passes call; it must outlive the monitor's use of it.
  void AttachDevice(DeviceLibrary& device) { FDevice = &device; }

  // One pass of the loop, without the 100 ms wait.
  void Poll();
  void Publish();

  const StatusModel& Status() const { return FStatus; }
  const CallHistoryModel& History() const { return FHistory; }
  const LineCallTable& LineCalls() const { return FLineCalls; }
  const std::string& HistoryFilePath() const { return FHistoryFile.Path(); }
  int PollCount() const { return FPollCount; }
  int16_t LineCount() const { return FLineCount; }

  // Makes the publications fail (as when memory runs out) until cleared.
  void FailPublicationForTesting(bool fail) { FFailPublication = fail; }

 private:
  // The handlers by event code; `Dispatch` runs the one of `code`. No
  // event handler publishes: `Poll` publishes after each of them.
  void Dispatch(uint8_t code);
  void RunTimers();

  // Device events.
  void OnDeviceConnect();
  void OnDeviceDisConnect();
  // Asks `query` again while `unusable(answer)` holds, at most `retries`
  // times, each time after writing the unusable answer with `error_prefix`
  // and a short wait; returns the last answer, usable or not.
  std::string QueryWithRetries(std::string answer, int retries, const char* error_prefix,
                               bool (*unusable)(const std::string&),
                               const std::function<std::string()>& query);
  // Line events (line_events.cpp).
  void OnAnswer();
  void OnCallerID();
  void OnHockOn();
  void OnHockOff();
  void OnDialNumber();
  void OnRing();
  void OnLineDisconnect();
  void OnMissedCall();
  void OnLineConnect();
  void TimeLine(int line);
  // When the line's record still holds a call that a new call replaces:
  // clears the record and records that call once (an open "In" entry turns
  // "Missed", a call without entry gets its "Missed" entry, a recorded one
  // stays as it is).
  void SettleEarlierCall(int line);

  // Runs `body` as one unit of work; a failure of it, or of writing the
  // history it changed, writes `failure_line` and the time.
  void RunUnit(const char* failure_line, const std::function<void()>& body);

  bool WarmingUp() const { return FPollCount <= kWarmUpPolls; }
  // The entry of `line`; fails for a line outside 1..8 or without entry.
  LineEntry LookUp(int line) const;
  TCallHistory& RecordOf(int line) { return FLineCalls[static_cast<size_t>(line - 1)]; }

  // Entries and texts of the moment `now`.
  std::string Yesterday(const time::LocalDateTime& now) const;
  // An entry that belongs to no call, dated yesterday midnight.
  LineEntry NoCallEntry(int code, const char* status, const time::LocalDateTime& now) const;
  LineEntry RestEntry(const time::LocalDateTime& now) const;
  // The entry a status digit stands for; 5 to 9 give the empty entry.
  LineEntry StatusDigitEntry(char32_t digit, const time::LocalDateTime& now) const;
  LineEntry TemplateEntry() const;
  ServiceEntry ServiceValues() const;

  // Composes and hands over `event` when the call-log base URL is set.
  void Send(CallEvent event);
  std::string NewCallID() { return FContext.guids.NewGuidText(); }
  void WriteLine(const std::string& text);
  void WriteWithTime(const std::string& prefix);
  // Writes `prefix`, `value`, " : " and the time while the log is on.
  void WriteValueWithTime(const char* prefix, const std::string& value);

  // Trace texts of both the dispatch (device_monitor.cpp) and the line
  // handlers and timers (line_events.cpp).
  static constexpr char kTimeSeparator[] = " : ";
  // "Line 1537" is fixed output, not a line number of this source.
  static constexpr char kMissedCallError[] = "Service GetMissedCall Error Line 1537 : ";

  DeviceMonitorContext FContext;
  DeviceLibrary* FDevice = nullptr;
  int FPollCount = 0;
  StatusModel FStatus;
  double FTemplateDaySerial = 0;
  CallHistoryModel FHistory;
  CallHistoryFile FHistoryFile;
  LineCallTable FLineCalls{};
  int16_t FLineCount = 0;
  std::string FSerial;
  std::string FLocalIp;
  CallLogSettings FCallLog;
  bool FFailPublication = false;
};

// The caller's number as the monitor keeps it: a text that reads whole as
// an unsigned 64-bit integer (decimal with an optional "+", or hexadecimal
// after "$" or "0x") becomes that integer in decimal; any other text stays.
std::string CallerIDNumberText(const std::string& delivered);

}  // namespace zarvo::service
