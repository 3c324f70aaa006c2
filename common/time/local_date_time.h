// local_date_time.h - a moment of local civil time, as the device monitor
// and the logs see it (no time zone arithmetic: the service works in the
// machine's local time throughout).
#pragma once

#include <cstdint>
#include <string>

namespace zarvo::time {

struct LocalDateTime {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// Whole days since 30 December 1899 (the day serial of a date).
int64_t DaySerial(const LocalDateTime& t);
// Milliseconds since 30 December 1899 00:00, for differences.
int64_t SerialMilliseconds(const LocalDateTime& t);
LocalDateTime FromSerialMilliseconds(int64_t ms);

LocalDateTime AddMilliseconds(const LocalDateTime& t, int64_t ms);
// The day before `t`, at midnight.
LocalDateTime YesterdayMidnight(const LocalDateTime& t);
// Whole seconds from `from` to `to`, truncated toward zero.
int64_t WholeSecondsBetween(const LocalDateTime& from, const LocalDateTime& to);
bool IsMidnight(const LocalDateTime& t);
bool IsValid(const LocalDateTime& t);

// "DD/MM/YYYY" and "HH:MM:SS": the event date and time texts of call events
// and the history.
std::string EventDateText(const LocalDateTime& t);
std::string EventTimeText(const LocalDateTime& t);

}  // namespace zarvo::time
