// date_time_picture.h - dates and times written and read with Windows format pictures.
//
// Windows describes its regional formats as pictures ("dd/MM/yyyy",
// "h:mm:ss tt", "yyyy-MM-dd", "dd.MM.yyyy HH:mm"). The platform that takes
// its formats from the regional settings writes and reads back through
// these functions, so whatever the pictures say, a text written here reads
// back as the same moment.
//
// Picture elements: d dd (day), ddd dddd (day name), M MM (month), MMM MMMM
// (month name), y yy (two-digit year), yyyy (full year), h hh (12-hour),
// H HH (24-hour), m mm, s ss, t tt (first letter or all of the AM/PM
// designator), g gg (era, written as nothing), text in single quotes ('' is
// a quote); anything else stands for itself.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/time/local_date_time.h"

namespace zarvo::platform {

struct RegionalPictures {
  std::string short_date = "dd/MM/yyyy";
  std::string long_time = "HH:mm:ss";
  std::string am = "AM";
  std::string pm = "PM";
  std::array<std::string, 12> month_names{"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
  std::array<std::string, 12> short_month_names{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Sunday first, as Windows numbers them.
  std::array<std::string, 7> day_names{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                       "Thursday", "Friday", "Saturday"};
  std::array<std::string, 7> short_day_names{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
};

std::string FormatWithPicture(std::string_view picture, const time::LocalDateTime& t,
                              const RegionalPictures& names);

// Short date, a space and the long time; a moment at exactly midnight is the
// date alone.
std::string LocaleDateTimeTextWith(const RegionalPictures& pictures, const time::LocalDateTime& t);

// Reads a text written by LocaleDateTimeTextWith (or a date alone) back. A
// two-digit year is taken as 2000 to 2099. Names and designators match
// without regard to case; numbers may lose their leading zeros.
std::optional<time::LocalDateTime> ParseLocaleDateTimeWith(const RegionalPictures& pictures,
                                                           std::string_view text);

}  // namespace zarvo::platform
