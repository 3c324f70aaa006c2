// device_monitor.cpp - the monitor's start, its pass, the event dispatch,
// device connect and disconnect, and the publication of both texts.
#include "service/device/device_monitor.h"

#include <charconv>
#include <new>
#include <stdexcept>
#include <utility>

#include "common/text/text.h"
#include "common/text/utf.h"
#include "platform/regional_format.h"

namespace zarvo::service {
namespace {

// The "Line 430"-style numbers in these texts are fixed output that log
// readers search for, not line numbers of this source.
constexpr char kNewAnswerError[] = "Service NewAnswer Error Line 430 : ";
// Written with the event code appended and then the time, e.g. "Service NewAnswer OK  Ans = 2"
// followed by the separator and time.
constexpr char kNewAnswerOK[] = "Service NewAnswer OK  Ans = ";

constexpr char kGetDeviceConnectOK[] = "Service GetDeviceConnect OK : ";
constexpr char kGetFirmwareOK[] = "Service GetFirmware_Ver OK : ";
constexpr char kGetVerDeviceOK[] = "Service GetVerDevice OK : ";
constexpr char kGetLineNoError[] = "Service Get_Line_NO Error ";
constexpr char kGetLineNoOK[] = "Service Get_Line_NO OK ";
constexpr char kGetLineStatusError[] = "Service GetLineStatus Error : ";
constexpr char kGetLineStatusOK[] = "Service GetLineStatus OK :";
constexpr char kGetLineStatusLine[] = "Service GetLineStatus Line";
constexpr char kGetLineStatusValue[] = ", Value = ";
constexpr char kConnectError[] = "Service GETCONNECT Error Line 1725 : ";
constexpr char kDisConnectOK[] = "Service GetDeviceDisConnect OK :";
constexpr char kDisConnectError[] = "Service GetDeviceDisConnect Error Line 1810 : ";
constexpr char kPublicationError[] = "Service GetLineConnect Error Line 1953 : ";

// Failure lines of the line handlers, by event code (kMissedCallError is
// the class's: the ring timer writes it too).
constexpr char kAnswerError[] = "Service Answer Error Line 694 : ";
constexpr char kCallerIDError[] = "Service GetCallerID Error Line 827 :";
constexpr char kHockOnError[] = "Service GetHockOn Error Line 729 :";
constexpr char kHockOffError[] = "Service GetHockOff Error Line 1112 : ";
constexpr char kDialNumberError[] = "Service GetDialNumber2 Error Line 1280 : ";
constexpr char kRingError[] = "Service GetRing Error Line 1363 : ";
constexpr char kLineDisconnectError[] = "Service GetLineDisconnect Error Line 1437 : ";
constexpr char kLineConnectError[] = "Service GetLineConnect Error Line 1885 : ";

// When Get_Line_NO answers "-1" (after trimming), the count cannot be read, and every line up to
// kLineCountWhenUnknown, i.e. all 8, is treated as present.
constexpr char kLineCountUnknown[] = "-1";
constexpr int kLineCountWhenUnknown = 8;
constexpr char kStatusNotFound[] = "Not Found";
// Counted in code points, not bytes: a line-number text of fewer than 3 characters is queried
// again.
constexpr size_t kShortestLineNumberText = 3;
// At most 5 further Get_Line_NO calls and 3 further GetLineStatus calls, each after a 70 ms wait,
// so the retries add up to 350 ms and 210 ms respectively.
constexpr int kLineNumberRetries = 5;
constexpr int kLineStatusRetries = 3;
constexpr std::chrono::milliseconds kQueryRetryWait{70};
// The status always lists 8 lines; lines beyond the device's line count are filled with template
// entries.
constexpr int kTemplateLines = 8;

bool LineNumberTooShort(const std::string& line_number_text) {
  // Converting to UTF-32 lets a multi-byte character count as one, so a two-character text made of
  // multi-byte characters is still too short.
  return text::Utf8ToUtf32(line_number_text).size() < kShortestLineNumberText;
}

bool LineStatusMissing(const std::string& status_text) {
  // Either answer means the status was not delivered and triggers another query.
  return status_text == kStatusNotFound || status_text.empty();
}

}  // namespace

// The history file writes through the context's file writer.
DeviceMonitor::DeviceMonitor(DeviceMonitorContext context)
    : FContext(context), FHistoryFile(context.files) {}

void DeviceMonitor::WriteLine(const std::string& text) {
  if (FContext.log.IsOn()) FContext.log.WriteLine(text);
}

void DeviceMonitor::WriteWithTime(const std::string& prefix) {
  FContext.log.WriteWithTime(prefix);
}

void DeviceMonitor::WriteValueWithTime(const char* prefix, const std::string& value) {
  if (!FContext.log.IsOn()) return;
  // The text is built only when the log is on, so a silent log costs no string work on each event.
  FContext.log.WriteLine(prefix + value + kTimeSeparator + FContext.log.TimeText());
}

void DeviceMonitor::Start(const std::string& local_ip_address) {
  // Every model starts empty; a restart therefore drops the status and the in-memory history
  // before the file is read again.
  FStatus = StatusModel();
  FHistory = CallHistoryModel();
  FLineCount = 0;
  FLocalIp = local_ip_address;
  {
    // LocalIPAddress is shared state, so it is written under ModelLock.
    std::lock_guard lock(FContext.state.ModelLock);
    FContext.state.LocalIPAddress = local_ip_address;
  }
  // Computed once per Start from yesterday's midnight, so template entries keep this date even
  // after the clock passes midnight.
  FTemplateDaySerial =
      static_cast<double>(time::DaySerial(time::YesterdayMidnight(FContext.clock.Now())));
  // Runs after FHistory is reset, so the file's content fills a fresh model; a failed load leaves
  // the history empty and, as Load describes, in memory only.
  FHistoryFile.Load(FContext.state.CallHistoryFilePath, FHistory);
  for (TCallHistory& record : FLineCalls) record.Clear();
  // With an empty base URL, Send drops every event until a device connect reads the call-log
  // settings.
  FCallLog = CallLogSettings{};
}

void DeviceMonitor::RunUnit(const char* failure_line, const std::function<void()>& body) {
  bool failed = false;
  try {
    // Any std::exception from the handler ends the unit; whatever the handler changed up to that
    // point stays in place.
    body();
  } catch (const std::exception&) {
    failed = true;
  }
  // Whatever the body changed in the history is written now, also after a
  // failure; a write that fails fails the unit and is retried next time.
  if (!FHistoryFile.Save(FHistory)) failed = true;
  // The failure line is written once, whether the handler failed, the save failed, or both.
  if (failed) WriteWithTime(failure_line);
}

void DeviceMonitor::Poll() {
  uint8_t code = kDeviceNoEvent;
  try {
    // A failing poll counts as no event, and FPollCount grows only when GetNewAnswer returned
    // normally.
    code = FDevice->GetNewAnswer();
    if (code != kDeviceNoEvent) WriteValueWithTime(kNewAnswerOK, std::to_string(code));
    ++FPollCount;
  } catch (const std::exception&) {
    code = kDeviceNoEvent;
    WriteWithTime(kNewAnswerError);
  }
  // With no event pending, only the timers run and no publication follows.
  if (code == kDeviceNoEvent) {
    RunTimers();  // publishes only when a ring times out
    return;
  }
  Dispatch(code);
  Publish();  // after every event, also an unknown or failed one
}

void DeviceMonitor::Dispatch(uint8_t code) {
  switch (code) {
    case kDeviceAnswer: RunUnit(kAnswerError, [this] { OnAnswer(); }); break;
    case kDeviceCallerID: RunUnit(kCallerIDError, [this] { OnCallerID(); }); break;
    case kDeviceHockOn: RunUnit(kHockOnError, [this] { OnHockOn(); }); break;
    case kDeviceHockOff: RunUnit(kHockOffError, [this] { OnHockOff(); }); break;
    case kDeviceDialNumber: RunUnit(kDialNumberError, [this] { OnDialNumber(); }); break;
    case kDeviceRing: RunUnit(kRingError, [this] { OnRing(); }); break;
    case kDeviceLineDisconnect:
      RunUnit(kLineDisconnectError, [this] { OnLineDisconnect(); });
      break;
    case kDeviceMissedCall: RunUnit(kMissedCallError, [this] { OnMissedCall(); }); break;
    case kDeviceConnect: RunUnit(kConnectError, [this] { OnDeviceConnect(); }); break;
    case kDeviceDisConnect: RunUnit(kDisConnectError, [this] { OnDeviceDisConnect(); }); break;
    case kDeviceLineConnect: RunUnit(kLineConnectError, [this] { OnLineConnect(); }); break;
    default: break;  // not a known event: only the publication follows
  }
}

void DeviceMonitor::Publish() {
  try {
    // FFailPublication forces the failure path, in which the fixed error texts are published in
    // place of the two models' texts.
    if (FFailPublication) throw std::bad_alloc();
    std::string status_text = FStatus.Text();
    std::string history_text = FHistory.Text();
    FContext.state.Publish(std::move(status_text), std::move(history_text));
  } catch (const std::exception&) {
    FContext.state.Publish(kStatusModelErrorText, kCallHistoryModelErrorText);
    WriteWithTime(kPublicationError);
  }
  // Runs after both success and failure, so the uplink is always told that a publication took
  // place.
  FContext.uplink.PublicationDone();
}

std::string DeviceMonitor::Yesterday(const time::LocalDateTime& now) const {
  return platform::LocaleDateTimeText(time::YesterdayMidnight(now));
}

LineEntry DeviceMonitor::NoCallEntry(int code, const char* status,
                                     const time::LocalDateTime& now) const {
  LineEntry e;
  e.code = code;
  e.status = status;
  e.id = kNoCallID;
  e.date = Yesterday(now);
  // Every entry made here starts with `sent` set to 1, the line's id set to kNoCallID and its date
  // set to yesterday's midnight.
  e.sent = 1;
  return e;
}

LineEntry DeviceMonitor::RestEntry(const time::LocalDateTime& now) const {
  return NoCallEntry(kCodeIdle, kStatusIdle, now);
}

LineEntry DeviceMonitor::StatusDigitEntry(char32_t digit, const time::LocalDateTime& now) const {
  // Status digits 0 to 4 each map to one state; '4' gives the dial code with the idle status text,
  // and 5 to 9 give an empty entry.
  switch (digit) {
    case '0': return NoCallEntry(kCodeInaccessible, kStatusInaccessible, now);
    case '1': return NoCallEntry(kCodeHangUp, kStatusHangUp, now);
    case '2': return NoCallEntry(kCodeDisconnect, kStatusDisconnect, now);
    case '3': return NoCallEntry(kCodeIdle, kStatusIdle, now);
    case '4': return NoCallEntry(kCodeDial, kStatusIdle, now);
    default: return LineEntry::Empty();
  }
}

LineEntry DeviceMonitor::TemplateEntry() const {
  LineEntry e;
  e.code = kCodeTemplate;
  e.status = kStatusInaccessible;
  e.id = kNoCallID;
  // The template keeps the day serial fixed at Start, not a date text formatted now.
  e.date_serial = FTemplateDaySerial;
  e.sent = 1;
  return e;
}

ServiceEntry DeviceMonitor::ServiceValues() const {
  return ServiceEntry{FLocalIp, FContext.state.ServicePort.load()};
}

void DeviceMonitor::Send(CallEvent event) {
  // Only an empty base URL means no call log: a blank one still gets its
  // thread, which ends without a request.
  if (FCallLog.base_url.empty()) return;
  // The serial is stamped when the event is sent, so events carry the serial read at the last
  // device connect.
  event.Serial = FSerial;
  FContext.uplink.SendCallEvent(ComposeCallEvent(event), FCallLog);
}

std::string DeviceMonitor::QueryWithRetries(std::string answer, int retries,
                                            const char* error_prefix,
                                            bool (*unusable)(const std::string&),
                                            const std::function<std::string()>& query) {
  // The first answer is already given; each retry logs the unusable answer, waits, and asks again,
  // and the loop stops at the first usable answer. With retries = 5 there are at most 6 answers in
  // all, and the last one is returned even if it is still unusable.
  for (int retry = 0; retry < retries && unusable(answer); ++retry) {
    WriteValueWithTime(error_prefix, answer);
    FContext.clock.Sleep(kQueryRetryWait, FContext.stop);
    answer = query();
  }
  return answer;
}

void DeviceMonitor::OnDeviceConnect() {
  // The library writes a line count here, but it is replaced below by the count read from the
  // Get_Line_NO text.
  FDevice->GetDeviceConnect(FLineCount);
  WriteWithTime(kGetDeviceConnectOK);
  const std::string firmware = FDevice->GetFirmware_Ver();
  WriteWithTime(kGetFirmwareOK);
  std::string line_number_text = FDevice->Get_Line_NO();
  // The serial is read before the line-number retries, so it is kept even when the handler fails
  // later.
  FSerial = FDevice->GetVerDevice();
  WriteWithTime(kGetVerDeviceOK);
  line_number_text =
      QueryWithRetries(std::move(line_number_text), kLineNumberRetries, kGetLineNoError,
                       LineNumberTooShort, [this] { return FDevice->Get_Line_NO(); });
  // Only the last character gives the count: a text ending in '4' gives 4 lines, while "-1" gives
  // 8.
  if (text::TrimControl(line_number_text) == kLineCountUnknown) {
    FLineCount = kLineCountWhenUnknown;
  } else {
    const char last = line_number_text.empty() ? '\0' : line_number_text.back();
    // Throwing ends the handler, and RunUnit then logs kConnectError.
    if (last < '0' || last > '9') throw std::runtime_error("line count is not a digit");
    FLineCount = static_cast<int16_t>(last - '0');
  }
  WriteValueWithTime(kGetLineNoOK, line_number_text);

  const std::string status_text =
      QueryWithRetries(FDevice->GetLineStatus(), kLineStatusRetries, kGetLineStatusError,
                       LineStatusMissing, [this] { return FDevice->GetLineStatus(); });
  WriteWithTime(kGetLineStatusOK);

  const time::LocalDateTime now = FContext.clock.Now();
  const std::u32string digits = text::Utf8ToUtf32(status_text);
  std::vector<LineEntry> lines;
  for (int i = 1; i <= FLineCount; ++i) {
    if (static_cast<size_t>(i) > digits.size()) throw std::runtime_error("status text too short");
    const char32_t digit = digits[static_cast<size_t>(i) - 1];
    if (digit < U'0' || digit > U'9') throw std::runtime_error("status is not a digit");
    // Only digits 0 to 4, which have a state, are logged; a digit from 5 to 9 still adds an empty
    // entry.
    if (digit <= U'4') {
      WriteLine(kGetLineStatusLine + std::to_string(i) + kGetLineStatusValue +
                static_cast<char>(digit));
    }
    lines.push_back(StatusDigitEntry(digit, now));
  }
  for (int i = FLineCount + 1; i <= kTemplateLines; ++i) lines.push_back(TemplateEntry());
  const DeviceEntry device{true, FLineCount, FSerial, firmware};
  FStatus.Rebuild(ServiceValues(), device, lines);

  // Each value is kept as soon as it is read: a failed read ends the
  // handler but leaves the values read before it in place.
  FCallLog.base_url = FContext.settings.CallLogBaseURL();
  FCallLog.resource = FContext.settings.CallLogResource();
  FCallLog.timeout_seconds = FContext.settings.CallLogTimeout();
  FContext.uplink.StartStatusUpload(FContext.settings.StatusBaseURL(), FSerial);
  FContext.uplink.StartCallHistoryUpload(FContext.settings.CallHistoryBaseURL(), FSerial);

  CallEvent event = DeviceEvent(kEventCodeDeviceConnect, kEventDeviceConnect);
  SetStart(event, now);
  Send(event);
}

void DeviceMonitor::OnDeviceDisConnect() {
  FDevice->GetDeviceDisConnect();
  WriteWithTime(kDisConnectOK);
  const time::LocalDateTime now = FContext.clock.Now();
  // On disconnect all 8 lines become templates and the device is marked as not connected; the line
  // count held in FLineCount is left as it was.
  std::vector<LineEntry> lines(kTemplateLines, TemplateEntry());
  DeviceEntry device;
  device.connected = false;
  FStatus.Rebuild(ServiceValues(), device, lines);

  CallEvent event = DeviceEvent(kEventCodeDeviceDisConnect, kEventDeviceDisConnect);
  SetStart(event, now);
  Send(event);
}

LineEntry DeviceMonitor::LookUp(int line) const {
  if (line < 1 || line > kLineCallCount) throw std::runtime_error("line number out of range");
  auto entry = FStatus.FindLine(line);
  if (!entry) throw std::runtime_error("no entry for the line");
  return *entry;
}

std::string CallerIDNumberText(const std::string& delivered) {
  std::string_view s = delivered;
  int base = 10;
  // A leading '+' is dropped and the rest is read as decimal, so "+0123" gives "123" and its
  // leading zero is lost.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
  } else if (!s.empty() && s.front() == '$') {
    s.remove_prefix(1);
    base = 16;
  } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  // For an unsigned type from_chars takes digits of `base` only: no sign,
  // no "0x", no blanks; reading to the end means every character was one.
  uint64_t value = 0;
  const auto result = std::from_chars(s.data(), s.data() + s.size(), value, base);
  // Empty text, any character outside the base, a second sign such as "+-5", or a value too large
  // for 64 bits leaves the delivered text unchanged.
  if (result.ec != std::errc() || result.ptr != s.data() + s.size()) return delivered;
  return std::to_string(value);
}

}  // namespace zarvo::service
