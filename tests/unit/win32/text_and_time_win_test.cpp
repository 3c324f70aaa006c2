// text_and_time_win_test.cpp - the ANSI code page and the regional date and time formats.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/charset.h"
#include "platform/regional_format.h"

namespace zarvo::platform {
namespace {

// Keeps the low byte of each wide character, so the comparison holds only where the system's
// formats give ASCII text.
std::string Narrow(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) out += static_cast<char>(c);
  return out;
}

// Copies the date and time fields; the milliseconds and the weekday stay zero.
SYSTEMTIME SystemTime(const time::LocalDateTime& t) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(t.year);
  st.wMonth = static_cast<WORD>(t.month);
  st.wDay = static_cast<WORD>(t.day);
  st.wHour = static_cast<WORD>(t.hour);
  st.wMinute = static_cast<WORD>(t.minute);
  st.wSecond = static_cast<WORD>(t.second);
  return st;
}

// The system's own short date and long time for `t`.
std::string SystemDateTimeText(const time::LocalDateTime& t) {
  const SYSTEMTIME st = SystemTime(t);
  wchar_t date[128], clock[128];
  // Takes the user's default locale and its short date format; the flags of 0 on the next call
  // give the long time format.
  EXPECT_GT(::GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 128), 0);
  EXPECT_GT(::GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, clock, 128), 0);
  return Narrow(date) + " " + Narrow(clock);
}

// For each moment, LocaleDateTimeText must equal the system's short date, a space and its long
// time, and parsing that text must give the same fields back. The moments include a leap day and
// times near both ends of the day.
TEST(RegionalFormatWin, WritesWhatTheSystemWritesAndReadsItBack) {
  const time::LocalDateTime moments[] = {{2026, 12, 15, 9, 5, 7, 0},
                                         {2026, 1, 2, 23, 59, 59, 0},
                                         {2025, 7, 31, 12, 0, 1, 0},
                                         {2024, 2, 29, 0, 30, 0, 0}};
  for (const auto& t : moments) {
    const std::string text = LocaleDateTimeText(t);
    EXPECT_EQ(text, SystemDateTimeText(t));
    EXPECT_EQ(ParseLocaleDateTime(text), t) << text;
  }
  // At midnight the text is the short date alone, and parsing it gives midnight back.
  const time::LocalDateTime midnight{2026, 12, 14};
  EXPECT_EQ(LocaleDateTimeText(midnight), ShortDateText(midnight));
  EXPECT_EQ(ParseLocaleDateTime(ShortDateText(midnight)), midnight);
}

TEST(CharsetWin, MissingCharactersBecomeTheDefaultCharacterWithoutBestFit) {
  EXPECT_EQ(Utf8ToSystemCodePage("Service Port : 10:00:00"), "Service Port : 10:00:00");
  // A character the code page cannot hold becomes "?" rather than a look-alike.
  EXPECT_EQ(Utf8ToSystemCodePage("a☃b"), "a?b");
  EXPECT_EQ(SystemCodePageToUtf8("plain"), "plain");
  // The byte-level checks assume code page 1252, where é is the single byte 0xE9.
  if (::GetACP() != 1252) GTEST_SKIP() << "the byte checks are for code page 1252";
  EXPECT_EQ(Utf8ToSystemCodePage("café"), "caf\xE9");
  EXPECT_EQ(SystemCodePageToUtf8("caf\xE9"), "café");
  // Best fit would write "a" for "ā"; the trace shows the loss instead.
  EXPECT_EQ(Utf8ToSystemCodePage("ā تاریخچه"), "? ???????");
}

}  // namespace
}  // namespace zarvo::platform
