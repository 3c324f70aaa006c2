// clock_posix.cpp - the machine's clock in local time.
#include <ctime>

#include "platform/clock.h"

namespace zarvo::platform {
namespace {

class PosixClock : public SystemClockBase {
 public:
  // Takes one reading of the system clock: whole seconds go through localtime_r for the calendar
  // fields, and the remainder of the same millisecond count becomes the millisecond field, so both
  // parts describe one instant.
  time::LocalDateTime Now() override {
    const auto now = std::chrono::system_clock::now();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    time::LocalDateTime t;
    // tm counts years from 1900 and months from 0, hence the offsets.
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second reads as :59
    t.millisecond = static_cast<int>(ms % 1000);
    return t;
  }
};

}  // namespace

std::shared_ptr<Clock> SystemClock() {
  // Built once on the first call and shared by every caller.
  static const std::shared_ptr<Clock> clock = std::make_shared<PosixClock>();
  return clock;
}

}  // namespace zarvo::platform
