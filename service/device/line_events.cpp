// line_events.cpp - the telephone logic: line events, the two timers, the
// CallEvents they send and what they write to the history and `LineCalls`.
//
// Every call enters the history exactly once: an answered incoming call as
// "In" when it ends, an outgoing call as "Out", an unanswered call as
// "Missed" once it is known to be missed. A line's `LineCalls` record is
// cleared as soon as its call has been recorded, so no later event can
// record it a second time.
#include <stdexcept>

#include "common/text/text.h"
#include "platform/regional_format.h"
#include "service/device/device_monitor.h"

namespace zarvo::service {
namespace {

constexpr char kAnswerOK[] = "Service Answer OK : ";
constexpr char kCallerIDOK[] = "Service GetCallerID OK Tel ";
constexpr char kHockOnOK[] = "Service GetHockOn OK, Line";
constexpr char kHockOnAnswered[] = "Service GetHockOn OK, Code : 8, ";
constexpr char kHockOnDialled[] = "Service GetHockOn OK, Code : 4, ";
constexpr char kHockOffOK[] = "Service GetHockOff OK : ";
constexpr char kDialNumberOK[] = "Service GetDialNumber2 OK Tel: ";
constexpr char kDialDateOK[] = "Service GetDialNumber Code 5  Date OK: ";
constexpr char kDialSecondsBetween[] = "Service GetDialNumber Second Between : ";
constexpr char kDialDateError[] = "Service GetDialNumber Code 6  Date Error: ";
constexpr char kRingOK[] = "Service GetRing OK : ";
constexpr char kLineDisconnectOK[] = "Service GetLineDisconnect OK :";
constexpr char kMissedCallOK[] = "Service GetMissedCall OK :";
constexpr char kLineConnectOK[] = "Service GetLineConnect OK :";
constexpr char kDialNumberTimer[] = "Service Dial Number : ";
constexpr char kMissCallNumberTimer[] = "Service MissCall Number : ";
constexpr char kSecondBetweenTimer[] = "Service Second Between : ";

// Digits this many seconds or more after the previous ones are tones.
constexpr int64_t kDigitsWithinSeconds = 9;
// A dial is complete after more than this many seconds without digits.
constexpr int64_t kDialCompleteAfterSeconds = 8;
// A numbered ring nobody answered is over after more than this.
constexpr int64_t kRingTimeOutAfterSeconds = 40;

// A "Date" read back: the moment, and whether it could be read.
struct ReadBack {
  time::LocalDateTime moment;
  bool ok = false;
};

ReadBack ReadBackDate(const LineEntry& entry, const time::LocalDateTime& now) {
  if (!entry.date_serial) {
    if (auto parsed = platform::ParseLocaleDateTime(entry.date)) return {*parsed, true};
  }
  return {time::YesterdayMidnight(now), false};
}

std::string DateText(const LineEntry& entry) {
  if (!entry.date_serial) return entry.date;
  const double serial = *entry.date_serial;
  return serial == static_cast<double>(static_cast<int64_t>(serial))
             ? std::to_string(static_cast<int64_t>(serial))
             : std::to_string(serial);
}

LineEntry CallEntry(int code, const char* status, const std::string& id, const std::string& number,
                    const time::LocalDateTime& date, int sent) {
  LineEntry e;
  e.code = code;
  e.status = status;
  e.id = id;
  e.number = number;
  e.date = platform::LocaleDateTimeText(date);
  e.sent = sent;
  return e;
}

}  // namespace

void DeviceMonitor::SettleEarlierCall(int line) {
  TCallHistory& record = RecordOf(line);
  if (!record.HoldsCallID()) return;
  // Cleared first: whatever happens below, the call is not taken up again.
  const TCallHistory earlier = record;
  record.Clear();
  switch (FHistory.Lookup(earlier.ID)) {
    case HistoryLookup::kOpenIn:
      // Answered, but its end never came: it counts as missed.
      FHistory.TurnOpenInIntoMissed(earlier);
      break;
    case HistoryLookup::kMissing:
      // Rang and was never answered.
      FHistory.AddMissedForRecord(earlier);
      break;
    case HistoryLookup::kEmpty:
    case HistoryLookup::kOther: break;  // already recorded
  }
}

void DeviceMonitor::OnAnswer() {
  const int line = FDevice->GetAnswer().line;
  if (WarmingUp()) return;
  WriteWithTime(kAnswerOK);
  const LineEntry entry = LookUp(line);
  if (entry.empty || entry.code != kCodeRing) return;
  const time::LocalDateTime now = FContext.clock.Now();
  FStatus.ReplaceLine(line, CallEntry(kCodeAnswer, kStatusAnswer, entry.id, entry.number, now, 0));
  CallEvent event =
      LineEvent(kEventCodeCallStart, kEventCallStart, kTypeIn, entry.id, line, entry.number);
  SetStart(event, now);
  Send(event);
  FHistory.AddOpen(entry.id, line, entry.number, now, kHistoryTypeIn);
  RecordOf(line).Date = now;
}

void DeviceMonitor::OnCallerID() {
  const LineFetch fetch = FDevice->GetCallerID();
  const std::string number = CallerIDNumberText(fetch.text);
  WriteValueWithTime(kCallerIDOK, number);
  if (WarmingUp()) return;
  const int line = fetch.line;
  const LineEntry entry = LookUp(line);
  if (entry.empty) return;
  // The ringing call goes on when this is its first number or the same
  // number again; a different caller is a new call.
  const bool same_call =
      entry.code == kCodeRing && (entry.number.empty() || entry.number == number);
  const std::string id = same_call ? entry.id : NewCallID();
  const time::LocalDateTime now = FContext.clock.Now();
  FStatus.ReplaceLine(line, CallEntry(kCodeRing, kStatusRing, id, number, now, 1));
  CallEvent event = LineEvent(kEventCodeRing, kEventRing, kTypeIn, id, line, number);
  SetStart(event, now);
  Send(event);
  // A record of another call belongs to an earlier call of the line.
  if (RecordOf(line).ID != id) SettleEarlierCall(line);
  RecordOf(line) = TCallHistory{line, id, number, now};
}

void DeviceMonitor::OnHockOn() {
  const int line = FDevice->GetHockOn().line;
  if (WarmingUp()) return;
  WriteValueWithTime(kHockOnOK, std::to_string(line));
  const LineEntry entry = LookUp(line);
  if (!entry.empty) {
    const time::LocalDateTime now = FContext.clock.Now();
    if (entry.code == kCodeAnswer) {
      WriteWithTime(kHockOnAnswered);
      CallEvent event =
          LineEvent(kEventCodeCallEnd, kEventCallEnd, kTypeIn, entry.id, line, entry.number);
      SetStart(event, ReadBackDate(entry, now).moment);
      SetEnd(event, now);
      Send(event);
      FStatus.ReplaceLine(line, RestEntry(now));
      FHistory.Complete(entry.id, line, now, kHistoryTypeIn);
    } else if (entry.code == kCodeDial) {
      WriteWithTime(kHockOnDialled);
      const time::LocalDateTime start = ReadBackDate(entry, now).moment;
      FStatus.ReplaceLine(line, RestEntry(now));
      CallEvent event =
          LineEvent(kEventCodeCallEnd, kEventCallEnd, kTypeOut, entry.id, line, entry.number);
      SetStart(event, start);
      SetEnd(event, now);
      Send(event);
      // The whole dialled number, not only the first digits that opened it.
      FHistory.Complete(entry.id, line, now, kHistoryTypeOut, &entry.number);
    } else if (entry.code == kCodeHangUp) {
      FStatus.ReplaceLine(line, RestEntry(now));
    } else if (entry.code == kCodeRing) {
      // The entry stays at Ring and so does the record: the call has not
      // been recorded yet and is recorded as missed later.
      return;
    }
  }
  RecordOf(line).Clear();
}

void DeviceMonitor::OnHockOff() {
  const int line = FDevice->GetHockOff().line;
  if (WarmingUp()) return;
  WriteWithTime(kHockOffOK);
  const LineEntry entry = LookUp(line);
  if (entry.empty || entry.code == kCodeAnswer) return;
  const time::LocalDateTime now = FContext.clock.Now();
  if (entry.code == kCodeRing) {
    FStatus.ReplaceLine(line,
                        CallEntry(kCodeAnswer, kStatusAnswer, entry.id, entry.number, now, 1));
    CallEvent event =
        LineEvent(kEventCodeCallStart, kEventCallStart, kTypeIn, entry.id, line, entry.number);
    SetStart(event, now);
    Send(event);
    FHistory.AddOpen(entry.id, line, entry.number, now, kHistoryTypeIn);
    return;
  }
  FStatus.ReplaceLine(line, NoCallEntry(kCodeHangUp, kStatusHangUp, now));
}

void DeviceMonitor::OnDialNumber() {
  const LineFetch fetch = FDevice->GetDialNumber2();
  if (WarmingUp()) return;
  const std::string& digits = fetch.text;
  WriteValueWithTime(kDialNumberOK, digits);
  const int line = fetch.line;
  const LineEntry entry = LookUp(line);
  if (entry.empty) return;
  const time::LocalDateTime now = FContext.clock.Now();

  if (entry.code == kCodeDial) {
    const ReadBack last = ReadBackDate(entry, now);
    int64_t elapsed = 0;
    if (last.ok) {
      elapsed = time::WholeSecondsBetween(last.moment, now);
      WriteLine(kDialDateOK + entry.date);
      WriteLine(kDialSecondsBetween + std::to_string(elapsed));
    } else {
      WriteLine(kDialDateError + DateText(entry));
    }
    if (elapsed >= kDigitsWithinSeconds) return;  // tones during the call
    RecordOf(line).Date = now;
    FStatus.ReplaceLine(line,
                        CallEntry(kCodeDial, kStatusDial, entry.id, entry.number + digits, now, 0));
    return;
  }
  // Tones during an answered call change nothing.
  if (entry.code == kCodeAnswer) return;

  // A new outgoing call; deliberately no CallEvent yet: the dial timer
  // sends CallStart once the digits stop.
  const std::string id = NewCallID();
  FStatus.ReplaceLine(line, CallEntry(kCodeDial, kStatusDial, id, digits, now, 0));
  SettleEarlierCall(line);
  FHistory.AddOpen(id, line, digits, now, kHistoryTypeOut);
}

void DeviceMonitor::OnRing() {
  const int line = FDevice->GetRing().line;
  if (WarmingUp()) return;
  WriteWithTime(kRingOK);
  const LineEntry entry = LookUp(line);
  if (entry.empty || entry.code == kCodeRing) return;
  const time::LocalDateTime now = FContext.clock.Now();
  const std::string id = NewCallID();
  FStatus.ReplaceLine(line, CallEntry(kCodeRing, kStatusRing, id, "", now, 0));
  SettleEarlierCall(line);
  RecordOf(line) = TCallHistory{line, id, "", now};
  // Deliberately no CallEvent: the caller ID that follows sends Ring.
}

void DeviceMonitor::OnLineDisconnect() {
  const int line = FDevice->GetLineDisconnect().line;
  WriteWithTime(kLineDisconnectOK);
  if (WarmingUp()) return;
  LookUp(line);
  const time::LocalDateTime now = FContext.clock.Now();
  FStatus.ReplaceLine(line, NoCallEntry(kCodeDisconnect, kStatusDisconnect, now));
  CallEvent event = LineEvent(kEventCodeLineDisconnect, kEventLineDisconnect, "", "", line, "");
  SetStart(event, now);
  Send(event);
}

void DeviceMonitor::OnMissedCall() {
  const int line = FDevice->GetMissedCall().line;
  WriteWithTime(kMissedCallOK);
  if (WarmingUp()) return;
  const LineEntry entry = LookUp(line);
  const time::LocalDateTime now = FContext.clock.Now();
  if (!entry.empty && entry.code == kCodeRing && !text::TrimControl(entry.number).empty()) {
    CallEvent event =
        LineEvent(kEventCodeMissed, kEventMissed, kTypeIn, entry.id, line, entry.number);
    SetStart(event, now);
    SetEnd(event, now);
    Send(event);
    // Cleared first, so the call can never be recorded a second time.
    RecordOf(line).Clear();
    FHistory.AddMissedReport(NewCallID(), line, entry.number, now);
  }
  FStatus.ReplaceLine(line, RestEntry(now));
}

void DeviceMonitor::OnLineConnect() {
  const int line = FDevice->GetLineDisconnect().line;
  WriteWithTime(kLineConnectOK);
  if (WarmingUp()) return;
  LookUp(line);
  const time::LocalDateTime now = FContext.clock.Now();
  LineEntry e = RestEntry(now);
  e.sent_before_date = true;
  FStatus.ReplaceLine(line, e);
  CallEvent event = LineEvent(kEventCodeLineConnect, kEventLineConnect, "", "", line, "");
  SetStart(event, now);
  Send(event);
}

void DeviceMonitor::RunTimers() {
  for (int line = 1; line <= FLineCount; ++line) {
    try {
      TimeLine(line);
    } catch (const std::exception&) {
      // A line that cannot be read is skipped; the others still run.
    }
  }
}

void DeviceMonitor::TimeLine(int line) {
  const std::optional<LineEntry> found = FStatus.FindLine(line);
  if (!found || found->empty) return;
  const LineEntry& entry = *found;
  // Only an unsent dial or a sent ring can fire; the others are not worth
  // reading the clock and parsing the date for, ten times a second.
  const bool dial_pending = entry.code == kCodeDial && entry.sent == 0;
  const bool ring_pending = entry.code == kCodeRing && entry.sent == 1;
  if (!dial_pending && !ring_pending) return;
  const time::LocalDateTime now = FContext.clock.Now();
  const ReadBack reference = ReadBackDate(entry, now);
  const int64_t elapsed = reference.ok ? time::WholeSecondsBetween(reference.moment, now) : 0;

  if (dial_pending && elapsed > kDialCompleteAfterSeconds) {
    FStatus.ReplaceLine(
        line, CallEntry(kCodeDial, kStatusDial, entry.id, entry.number, reference.moment, 1));
    CallEvent event =
        LineEvent(kEventCodeCallStart, kEventCallStart, kTypeOut, entry.id, line, entry.number);
    SetStart(event, reference.moment);
    Send(event);
    WriteLine(kDialNumberTimer + entry.number);
    WriteLine(kSecondBetweenTimer + std::to_string(elapsed));
    return;  // deliberately no publication: the next one carries the change
  }
  if (ring_pending && elapsed > kRingTimeOutAfterSeconds) {
    CallEvent event =
        LineEvent(kEventCodeMissed, kEventMissed, kTypeIn, entry.id, line, entry.number);
    SetStart(event, reference.moment);
    SetEnd(event, reference.moment);
    Send(event);
    FStatus.ReplaceLine(line, RestEntry(now));
    bool history_failed = false;
    if (line <= kLineCallCount && RecordOf(line).HoldsCallID() && RecordOf(line).ID == entry.id) {
      const TCallHistory missed = RecordOf(line);
      RecordOf(line).Clear();
      FHistory.AddMissedForRecord(missed);
      history_failed = !FHistoryFile.Save(FHistory);
    }
    WriteLine(kMissCallNumberTimer + entry.number);
    WriteLine(kSecondBetweenTimer + std::to_string(elapsed));
    if (history_failed) WriteWithTime(kMissedCallError);
    Publish();  // the one timer that publishes: no event pass follows it
  }
}

}  // namespace zarvo::service
