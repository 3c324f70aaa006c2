// call_event.h - CallEvent, the text of one line or device event for the
// call-log API.
//
// Eleven string members in a fixed order and spacing, built by joining
// fixed pieces (not by a JSON writer), so the layout is exact. Values are
// escaped only where JSON needs it (quotation mark, reverse solidus, control
// characters); "/" and everything above U+007F stay as they are.
#pragma once

#include <string>
#include <string_view>

#include "common/time/local_date_time.h"

namespace zarvo::service {

// Codes and status words of the events.
inline constexpr char kEventCodeLineDisconnect[] = "2";
inline constexpr char kEventCodeRing[] = "6";
inline constexpr char kEventCodeMissed[] = "9";
inline constexpr char kEventCodeCallEnd[] = "10";
inline constexpr char kEventCodeCallStart[] = "12";
inline constexpr char kEventCodeDeviceConnect[] = "13";
inline constexpr char kEventCodeDeviceDisConnect[] = "14";
inline constexpr char kEventCodeLineConnect[] = "15";

inline constexpr char kEventLineDisconnect[] = "LineDisconnect";
inline constexpr char kEventRing[] = "Ring";
inline constexpr char kEventMissed[] = "Missed";
inline constexpr char kEventCallEnd[] = "CallEnd";
inline constexpr char kEventCallStart[] = "CallStart";
inline constexpr char kEventDeviceConnect[] = "DeviceConnect";
inline constexpr char kEventDeviceDisConnect[] = "DeviceDisConnect";
inline constexpr char kEventLineConnect[] = "LineConnect";

inline constexpr char kTypeIn[] = "In";
inline constexpr char kTypeOut[] = "Out";

struct CallEvent {
  std::string ID;
  std::string Serial;
  std::string Line;
  std::string Number;
  std::string StartDate;
  std::string StartTime;
  std::string EndDate;
  std::string EndTime;
  std::string Code;
  std::string Status;
  std::string Type;
};

// The members every event of `line` carries; the times are set apart.
CallEvent LineEvent(const char* code, const char* status, const char* type, const std::string& id,
                    int line, const std::string& number);
// The members of a device event, which names no line, call or type.
CallEvent DeviceEvent(const char* code, const char* status);
// The start (or end) date and time texts of the moment `t`.
void SetStart(CallEvent& event, const time::LocalDateTime& t);
void SetEnd(CallEvent& event, const time::LocalDateTime& t);

// The event's text.
std::string ComposeCallEvent(const CallEvent& event);

// A value as it goes between the quotation marks of the text.
std::string EscapeCallEventValue(std::string_view utf8);

}  // namespace zarvo::service
