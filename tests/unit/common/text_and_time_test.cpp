// text_and_time_test.cpp - UTF conversions, trimming, case, calendar
// arithmetic and the regional date-time texts.
#include <gtest/gtest.h>

#include "common/text/text.h"
#include "common/text/url_text.h"
#include "common/text/utf.h"
#include "common/time/local_date_time.h"
#include "platform/regional_format.h"

namespace zarvo {
namespace {

TEST(Utf, RoundTripsAndRepairsBrokenInput) {
  const std::string mixed = "a\xC3\xA9\xDB\x8C\xF0\x9F\x98\x80";  // a é ی 😀
  EXPECT_EQ(text::Utf16ToUtf8(text::Utf8ToUtf16(mixed)), mixed);
  EXPECT_EQ(text::Utf8ToUtf16(mixed).size(), 5u);  // the emoji takes a surrogate pair
  // The stray 0xFF and the 0xC3 that ends the input with no continuation byte each become the same
  // three-byte sequence, while the a between them is kept, so broken input is replaced unit by
  // unit rather than dropped.
  EXPECT_EQ(text::Utf32ToUtf8(text::Utf8ToUtf32("\xFF"
                                                "a\xC3")),
            "\xEF\xBF\xBD"
            "a\xEF\xBF\xBD");
  // An unpaired high surrogate in UTF-16 gets the same substitute sequence as broken UTF-8.
  EXPECT_EQ(text::Utf16ToUtf8(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
}

TEST(Utf, Utf16LittleEndianBytesLowByteFirst) {
  std::vector<uint8_t> bytes = {0x7F};
  // AppendUtf16Le adds to what the vector already holds, so the leading 0x7F stays first; each
  // unit then goes low byte first, e.g. U+20AC becomes 0xAC, 0x20.
  text::AppendUtf16Le(bytes, u"A\u00E9\u20AC");
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x7F, 0x41, 0x00, 0xE9, 0x00, 0xAC, 0x20}));
  // An odd last byte is left out.
  const std::vector<uint8_t> odd = {0x41, 0x00, 0xAC, 0x20, 0x99};
  EXPECT_EQ(text::Utf16LeUnits(odd), u"A\u20AC");
  // Reading back the bytes after the leading 0x7F gives the original text, so the writer and the
  // reader undo each other.
  EXPECT_EQ(text::Utf16LeUnits(std::span(bytes).subspan(1)), u"A\u00E9\u20AC");
}

TEST(Text, TrimRemovesBlanksAndControlCharactersOnly) {
  // Tab, CR, LF, space and the 0x01 control byte are cut from both ends, while the slash inside is
  // kept.
  EXPECT_EQ(text::TrimControl(" \t\r\n api/x \x01"), "api/x");
  EXPECT_EQ(text::TrimControl("\xC2\xA0x"), "\xC2\xA0x");  // no-break space stays
  // Text that is all blanks trims to empty.
  EXPECT_EQ(text::TrimControl("   "), "");
}

TEST(Text, EncodeURLEscapesOnlyWhatAURLCannotCarry) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      // A valid URL comes back as it is, escapes and every delimiter included.
      {"http://127.0.0.1:8080/api/calls?a=1&b=%2F;x#top",
       "http://127.0.0.1:8080/api/calls?a=1&b=%2F;x#top"},
      {"https://u:p@host/a-b.c_d~e/!$&'()*+,=@:", "https://u:p@host/a-b.c_d~e/!$&'()*+,=@:"},
      {"http://[::1]:80/x", "http://[::1]:80/x"},
      {"http://h/api/call log", "http://h/api/call%20log"},
      {"http://h/?a=b c", "http://h/?a=b%20c"},
      {"http://h/\t\x01\x7F", "http://h/%09%01%7F"},
      {"http://h/\xD8\xAA\xD9\x85", "http://h/%D8%AA%D9%85"},  // Persian letters as UTF-8
      {"http://h/\"<>\\^`{|}", "http://h/%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"http://h/100%", "http://h/100%25"},
      {"http://h/%zz%4", "http://h/%25zz%254"},
      {"http://h/a#b#c", "http://h/a#b%23c"},
      {"http://h/[x]?[y]", "http://h/%5Bx%5D?%5By%5D"},
      {"h/a b", "h/a%20b"},
  };
  // Only the first # starts the fragment, so later ones are escaped; brackets stay only around an
  // IPv6 host; a % not followed by two hex digits becomes %25, as in %zz giving %25zz.
  for (const auto& c : cases) {
    EXPECT_EQ(text::EncodeURL(c.in), c.out) << c.in;
    // Because an existing %XX escape is left alone, a second pass cannot turn %20 into %2520.
    EXPECT_EQ(text::EncodeURL(c.out), c.out) << c.out;  // applying it again changes nothing
  }
}

TEST(Text, RequestTargetIsPathAndQueryWithoutFragment) {
  struct Case {
    const char* url;
    const char* target;
  } cases[] = {
      {"http://h:8080/api/calls?a=1#top", "/api/calls?a=1"},
      {"http://h:8080?a=b%20c", "/?a=b%20c"},
      {"https://u:p@h", "/"},
      {"http://h/", "/"},
      {"http://[::1]:80#x", "/"},
  };
  // User info, host, port and fragment are dropped and the query keeps its escapes; with no path
  // the target is a single slash.
  for (const auto& c : cases) EXPECT_EQ(text::RequestTarget(c.url), c.target) << c.url;
}

TEST(Text, UpperCaseAndAsciiFolding) {
  EXPECT_EQ(text::UpperCase("api/calllog"), "API/CALLLOG");
  EXPECT_TRUE(text::EqualsIgnoreAsciiCase("CallHistoryPassword", "callhistorypassword"));
  EXPECT_TRUE(text::StartsWithIgnoreAsciiCase("HKEY_local_machine\\x", "HKEY_LOCAL_MACHINE"));
  // A text shorter than the prefix cannot start with it, even though every character it has
  // matches.
  EXPECT_FALSE(text::StartsWithIgnoreAsciiCase("HKLM", "HKEY_LOCAL_MACHINE"));
}

TEST(LocalDateTime, DaySerialsAndDifferences) {
  using time::LocalDateTime;
  // Serial 0 is the base day, and the serial counts whole calendar days from it, so two days later
  // gives 2.
  EXPECT_EQ(time::DaySerial({1899, 12, 30}), 0);
  EXPECT_EQ(time::DaySerial({1900, 1, 1}), 2);
  EXPECT_EQ(time::DaySerial({2026, 12, 15}), 46371);
  const LocalDateTime t{2026, 3, 1, 0, 0, 5, 0};
  // Going back a day crosses the month boundary into February's last day, and the time of day is
  // set to midnight.
  EXPECT_EQ(time::YesterdayMidnight(t), (LocalDateTime{2026, 2, 28, 0, 0, 0, 0}));
  // Only whole seconds count: from 23:59:59.900 to 00:00:05 is 5.1 s, reported as 5.
  EXPECT_EQ(time::WholeSecondsBetween({2026, 2, 28, 23, 59, 59, 900}, t), 5);
  // One millisecond past the year's last moment rolls day, month and year over at once.
  EXPECT_EQ(time::AddMilliseconds({2024, 12, 31, 23, 59, 59, 999}, 1),
            (LocalDateTime{2025, 1, 1, 0, 0, 0, 0}));
  // 2025 is not a leap year, so its February 29 is rejected.
  EXPECT_FALSE(time::IsValid({2025, 2, 29}));
  EXPECT_EQ(time::EventDateText({2026, 1, 5, 7, 8, 9}), "05/01/2026");
  EXPECT_EQ(time::EventTimeText({2026, 1, 5, 7, 8, 9}), "07:08:09");
}

TEST(RegionalFormat, WritesAndReadsBackTheSameMoment) {
  const time::LocalDateTime t{2026, 12, 15, 9, 5, 7, 0};
  // The regional text is day first with two-digit fields, and parsing it gives back the same
  // moment.
  EXPECT_EQ(platform::LocaleDateTimeText(t), "15/12/2026 09:05:07");
  EXPECT_EQ(platform::ParseLocaleDateTime("15/12/2026 09:05:07"), t);
  const time::LocalDateTime midnight{2026, 12, 14};
  // A moment at exact midnight is written as the date alone, and parsing a date alone yields
  // midnight.
  EXPECT_EQ(platform::LocaleDateTimeText(midnight), "14/12/2026");
  EXPECT_EQ(platform::ParseLocaleDateTime("14/12/2026"), midnight);
  // A bare day serial, an out-of-range day or hour, another separator, trailing characters and
  // empty text all fail instead of giving a partial result.
  for (const char* bad : {"", "46370", "32/12/2026", "15/12/2026 25:00:00", "15-12-2026",
                          "15/12/2026 09:05:07x", "0"})
    EXPECT_FALSE(platform::ParseLocaleDateTime(bad).has_value()) << bad;
}

}  // namespace
}  // namespace zarvo
