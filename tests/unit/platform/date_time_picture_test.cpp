// date_time_picture_test.cpp - writing and reading back with Windows format pictures.
//
// The pictures are those of real regional settings: whatever a machine is
// set to, a text written with its pictures must read back as its moment.
#include "platform/date_time_picture.h"

#include <gtest/gtest.h>

namespace zarvo::platform {
namespace {

using time::LocalDateTime;

struct Regional {
  const char* name;
  const char* short_date;
  const char* long_time;
  const char* am;
  const char* pm;
  // 15 December 2026 09:05:07 and 21:45:00, as written.
  const char* morning;
  const char* evening;
};

const Regional kRegionals[] = {
    {"dayFirst24h", "dd/MM/yyyy", "HH:mm:ss", "", "", "15/12/2026 09:05:07", "15/12/2026 21:45:00"},
    {"monthFirst12h", "M/d/yyyy", "h:mm:ss tt", "AM", "PM", "12/15/2026 9:05:07 AM",
     "12/15/2026 9:45:00 PM"},
    {"iso", "yyyy-MM-dd", "HH:mm:ss", "", "", "2026-12-15 09:05:07", "2026-12-15 21:45:00"},
    {"dotted", "dd.MM.yyyy", "H:mm:ss", "", "", "15.12.2026 9:05:07", "15.12.2026 21:45:00"},
    {"designatorFirst", "yyyy/M/d", "tt h:mm:ss", "AM", "PM", "2026/12/15 AM 9:05:07",
     "2026/12/15 PM 9:45:00"},
    {"monthName", "d MMM yyyy", "hh:mm:ss t", "am", "pm", "15 Dec 2026 09:05:07 a",
     "15 Dec 2026 09:45:00 p"},
    {"quotedText", "yyyy'年'M'月'd'日'", "H'h'mm", "", "", "2026年12月15日 9h05",
     "2026年12月15日 21h45"},
    {"twoDigitYear", "dd/MM/yy", "HH:mm:ss", "", "", "15/12/26 09:05:07", "15/12/26 21:45:00"},
};

class PictureTest : public ::testing::TestWithParam<Regional> {
 protected:
  RegionalPictures Pictures() const {
    RegionalPictures p;
    p.short_date = GetParam().short_date;
    p.long_time = GetParam().long_time;
    p.am = GetParam().am;
    p.pm = GetParam().pm;
    return p;
  }
};

TEST_P(PictureTest, WritesTheMachinesFormAndReadsItBack) {
  const RegionalPictures p = Pictures();
  const bool has_seconds = std::string(GetParam().long_time).find('s') != std::string::npos;
  const LocalDateTime morning{2026, 12, 15, 9, 5, has_seconds ? 7 : 0, 0};
  const LocalDateTime evening{2026, 12, 15, 21, 45, 0, 0};
  EXPECT_EQ(LocaleDateTimeTextWith(p, morning), GetParam().morning);
  EXPECT_EQ(LocaleDateTimeTextWith(p, evening), GetParam().evening);
  EXPECT_EQ(ParseLocaleDateTimeWith(p, GetParam().morning), morning);
  EXPECT_EQ(ParseLocaleDateTimeWith(p, GetParam().evening), evening);
}

TEST_P(PictureTest, MidnightIsTheDateAloneAndReadsBackAsMidnight) {
  const RegionalPictures p = Pictures();
  const LocalDateTime midnight{2026, 1, 5};
  const std::string text = LocaleDateTimeTextWith(p, midnight);
  EXPECT_EQ(text, FormatWithPicture(p.short_date, midnight, p));
  EXPECT_EQ(ParseLocaleDateTimeWith(p, text), midnight);
}

TEST_P(PictureTest, RefusesTextsOfAnotherShape) {
  const RegionalPictures p = Pictures();
  const std::string morning = GetParam().morning;
  for (const std::string& bad :
       {std::string(), std::string("0"), morning + "x", morning.substr(0, morning.size() - 1) + ":",
        std::string("2026-13-45 10:00:00"), std::string("45/13/2026 10:00:00")})
    EXPECT_FALSE(ParseLocaleDateTimeWith(p, bad).has_value()) << bad;
}

INSTANTIATE_TEST_SUITE_P(Regionals, PictureTest, ::testing::ValuesIn(kRegionals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Picture, TwelveHourClockAroundNoonAndMidnight) {
  RegionalPictures p;
  p.short_date = "M/d/yyyy";
  p.long_time = "h:mm:ss tt";
  EXPECT_EQ(LocaleDateTimeTextWith(p, {2026, 3, 1, 0, 0, 1, 0}), "3/1/2026 12:00:01 AM");
  EXPECT_EQ(LocaleDateTimeTextWith(p, {2026, 3, 1, 12, 30, 0, 0}), "3/1/2026 12:30:00 PM");
  EXPECT_EQ(ParseLocaleDateTimeWith(p, "3/1/2026 12:00:01 AM"),
            (LocalDateTime{2026, 3, 1, 0, 0, 1, 0}));
  EXPECT_EQ(ParseLocaleDateTimeWith(p, "3/1/2026 12:30:00 pm"),
            (LocalDateTime{2026, 3, 1, 12, 30, 0, 0}));
  EXPECT_FALSE(ParseLocaleDateTimeWith(p, "3/1/2026 13:30:00 PM").has_value());
  EXPECT_FALSE(ParseLocaleDateTimeWith(p, "3/1/2026 1:30:00").has_value());  // no designator
}

TEST(Picture, DayNamesAndEscapedQuotes) {
  RegionalPictures p;
  // 15 December 2026 is a Tuesday; 30 December 1899 (day 0) a Saturday.
  EXPECT_EQ(FormatWithPicture("dddd, d MMMM yyyy", {2026, 12, 15}, p), "Tuesday, 15 December 2026");
  EXPECT_EQ(FormatWithPicture("ddd", {1899, 12, 30}, p), "Sat");
  EXPECT_EQ(FormatWithPicture("h 'o''clock'", {2026, 1, 1, 13, 0, 0, 0}, p), "1 o'clock");
  p.short_date = "dddd d/M/yyyy";
  EXPECT_EQ(ParseLocaleDateTimeWith(p, "Tuesday 15/12/2026"), (LocalDateTime{2026, 12, 15}));
  EXPECT_FALSE(ParseLocaleDateTimeWith(p, "Someday 15/12/2026").has_value());
}

}  // namespace
}  // namespace zarvo::platform
