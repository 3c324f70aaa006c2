// regional_format_win.cpp - short date and long time from the regional settings.
//
// The pictures and names are read once, the first time they are needed, and
// kept for the life of the process (the formats of the locale the process
// started with). Writing and reading back both go through the same
// pictures, so a text written here always reads back as its moment.
#include <windows.h>

#include "platform/date_time_picture.h"
#include "platform/regional_format.h"
#include "platform/win32/win32_text.h"

namespace zarvo::platform {
namespace {

std::string LocaleText(LCTYPE type, const std::string& fallback) {
  wchar_t buffer[128];
  const int n = ::GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 128);
  if (n <= 1) return fallback;
  return win32::Utf8(std::wstring_view(buffer, static_cast<size_t>(n - 1)));
}

RegionalPictures ReadPictures() {
  RegionalPictures p;
  p.short_date = LocaleText(LOCALE_SSHORTDATE, p.short_date);
  p.long_time = LocaleText(LOCALE_STIMEFORMAT, p.long_time);
  p.am = LocaleText(LOCALE_S1159, "");
  p.pm = LocaleText(LOCALE_S2359, "");
  for (int i = 0; i < 12; ++i) {
    p.month_names[i] = LocaleText(LOCALE_SMONTHNAME1 + i, p.month_names[i]);
    p.short_month_names[i] = LocaleText(LOCALE_SABBREVMONTHNAME1 + i, p.short_month_names[i]);
  }
  // The system numbers days from Monday (1) to Sunday (7).
  for (int i = 0; i < 7; ++i) {
    const int sunday_first = (i + 1) % 7;
    p.day_names[sunday_first] = LocaleText(LOCALE_SDAYNAME1 + i, p.day_names[sunday_first]);
    p.short_day_names[sunday_first] =
        LocaleText(LOCALE_SABBREVDAYNAME1 + i, p.short_day_names[sunday_first]);
  }
  return p;
}

const RegionalPictures& Pictures() {
  static const RegionalPictures pictures = ReadPictures();
  return pictures;
}

}  // namespace

std::string ShortDateText(const time::LocalDateTime& t) {
  return FormatWithPicture(Pictures().short_date, t, Pictures());
}

std::string LongTimeText(const time::LocalDateTime& t) {
  return FormatWithPicture(Pictures().long_time, t, Pictures());
}

std::string LocaleDateTimeText(const time::LocalDateTime& t) {
  return LocaleDateTimeTextWith(Pictures(), t);
}

std::optional<time::LocalDateTime> ParseLocaleDateTime(std::string_view text) {
  return ParseLocaleDateTimeWith(Pictures(), text);
}

}  // namespace zarvo::platform
