// local_date_time.cpp - civil calendar arithmetic (proleptic Gregorian).
#include "common/time/local_date_time.h"

#include <cstdio>

namespace zarvo::time {
namespace {

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so February with its leap day is the last month of the computed
  // year; January and February belong to the year before.
  y -= m <= 2;
  // Eras are 400-year blocks of 146097 days; subtracting 399 makes the division round down for
  // negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day within the March-based year: (153 * month + 2) / 5 yields the month starts 0, 31, 61, ...
  // from March onward.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The constant moves the origin from 0000-03-01 to 1970-01-01, so 1970-01-01 gives 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: it finds the era, the year within it and the March-based day and
// month, then moves January and February into the following calendar year.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// Day serial 0 is 1899-12-30, so 1970-01-01 has serial 25569.
const int64_t kEpochOffsetDays = DaysFromCivil(1899, 12, 30);
constexpr int64_t kMsPerDay = 86400000;

// Rounds toward negative infinity, unlike plain division, so times before serial 0 still split
// into a day and a non-negative remainder.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

int64_t DaySerial(const LocalDateTime& t) {
  return DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) -
         kEpochOffsetDays;
}

int64_t SerialMilliseconds(const LocalDateTime& t) {
  // Fields are not checked, so an hour of 24 simply carries into the next day.
  return DaySerial(t) * kMsPerDay + ((t.hour * 60 + t.minute) * 60 + t.second) * 1000LL +
         t.millisecond;
}

LocalDateTime FromSerialMilliseconds(int64_t ms) {
  // For example, -1 ms gives day -1 and rest 86399999, which is 1899-12-29 23:59:59.999.
  const int64_t days = FloorDiv(ms, kMsPerDay);
  int64_t rest = ms - days * kMsPerDay;
  LocalDateTime t;
  CivilFromDays(days + kEpochOffsetDays, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600000);
  rest %= 3600000;
  t.minute = static_cast<int>(rest / 60000);
  rest %= 60000;
  t.second = static_cast<int>(rest / 1000);
  t.millisecond = static_cast<int>(rest % 1000);
  return t;
}

LocalDateTime AddMilliseconds(const LocalDateTime& t, int64_t ms) {
  return FromSerialMilliseconds(SerialMilliseconds(t) + ms);
}

LocalDateTime YesterdayMidnight(const LocalDateTime& t) {
  // Midnight at the start of the day before t, whatever t's time of day.
  return FromSerialMilliseconds((DaySerial(t) - 1) * kMsPerDay);
}

int64_t WholeSecondsBetween(const LocalDateTime& from, const LocalDateTime& to) {
  // The division truncates toward zero: a gap of 1.5 s gives 1, and -1.5 s gives -1.
  return (SerialMilliseconds(to) - SerialMilliseconds(from)) / 1000;
}

bool IsMidnight(const LocalDateTime& t) {
  return t.hour == 0 && t.minute == 0 && t.second == 0 && t.millisecond == 0;
}

bool IsValid(const LocalDateTime& t) {
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
      t.minute > 59 || t.second < 0 || t.second > 59 || t.millisecond < 0 || t.millisecond > 999)
    return false;
  // A round trip through the day count catches days past the month's end: 2023-02-29 comes back as
  // 2023-03-01 and fails.
  int y, m, d;
  CivilFromDays(DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)),
                y, m, d);
  return y == t.year && m == t.month && d == t.day;
}

std::string EventDateText(const LocalDateTime& t) {
  char buf[32];
  // Day first, then month, then the year without padding: 5 March 2024 gives 05/03/2024.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%d", t.day, t.month, t.year);
  return buf;
}

std::string EventTimeText(const LocalDateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

}  // namespace zarvo::time
