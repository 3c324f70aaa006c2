// regional_format.h - the machine's short date and long time formats.
//
// Windows takes them from the regional settings; Linux uses one fixed pair,
// day/month/year and 24-hour time ("dd/MM/yyyy", "HH:mm:ss"). Whatever the
// pair, the same one writes and reads back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/time/local_date_time.h"

namespace zarvo::platform {

std::string ShortDateText(const time::LocalDateTime& t);
std::string LongTimeText(const time::LocalDateTime& t);
// Short date, a space and the long time; a moment at exactly midnight is
// written as the date alone.
std::string LocaleDateTimeText(const time::LocalDateTime& t);
// Reads a text written by LocaleDateTimeText (or a date alone) back.
std::optional<time::LocalDateTime> ParseLocaleDateTime(std::string_view text);

}  // namespace zarvo::platform
