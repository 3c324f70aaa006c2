// regional_format_posix.cpp - the fixed Linux pair: dd/MM/yyyy and HH:mm:ss.
#include <cstdio>

#include "platform/regional_format.h"

namespace zarvo::platform {
namespace {

// Reads exactly `digits` decimal digits at `pos` (or at least 1 and at most
// `digits` when `exact` is false).
bool ReadNumber(std::string_view s, size_t& pos, int min_digits, int max_digits, int& value) {
  // Reads up to max_digits digits and succeeds when at least min_digits were read. Further digits
  // stay for the next step, so "123" with a maximum of 2 gives 12 and leaves pos on the 3.
  int count = 0;
  value = 0;
  while (pos < s.size() && count < max_digits && s[pos] >= '0' && s[pos] <= '9') {
    value = value * 10 + (s[pos] - '0');
    ++pos;
    ++count;
  }
  return count >= min_digits;
}

bool Expect(std::string_view s, size_t& pos, char c) {
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

}  // namespace

std::string ShortDateText(const time::LocalDateTime& t) {
  char buf[32];
  // The year is padded to four digits, so year 7 prints as "0007".
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", t.day, t.month, t.year);
  return buf;
}

std::string LongTimeText(const time::LocalDateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

std::string LocaleDateTimeText(const time::LocalDateTime& t) {
  // Exactly midnight is written as the date alone, which ParseLocaleDateTime reads back with every
  // time field zero.
  if (time::IsMidnight(t)) return ShortDateText(t);
  return ShortDateText(t) + " " + LongTimeText(t);
}

// Allows spaces around the text, a one- or two-digit day, month, hour, minute and second, and a
// one- to four-digit year with no century added. Any leftover character, or a result IsValid
// rejects, gives nullopt.
std::optional<time::LocalDateTime> ParseLocaleDateTime(std::string_view text) {
  time::LocalDateTime t;
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (!ReadNumber(text, pos, 1, 2, t.day) || !Expect(text, pos, '/') ||
      !ReadNumber(text, pos, 1, 2, t.month) || !Expect(text, pos, '/') ||
      !ReadNumber(text, pos, 1, 4, t.year))
    return std::nullopt;
  t.hour = t.minute = t.second = t.millisecond = 0;
  // Spaces after the date with nothing following them still mean a date-only text, which stays at
  // midnight.
  if (pos < text.size() && text[pos] == ' ') {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos < text.size()) {
      if (!ReadNumber(text, pos, 1, 2, t.hour) || !Expect(text, pos, ':') ||
          !ReadNumber(text, pos, 1, 2, t.minute))
        return std::nullopt;
      // A colon after the minutes requires seconds, so "10:30:" fails while "10:30" keeps second
      // at 0.
      if (Expect(text, pos, ':') && !ReadNumber(text, pos, 1, 2, t.second)) return std::nullopt;
    }
  }
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos != text.size() || !time::IsValid(t)) return std::nullopt;
  return t;
}

}  // namespace zarvo::platform
