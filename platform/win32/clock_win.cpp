// clock_win.cpp - the machine's clock: local time from the system.
#include <windows.h>

#include "platform/clock.h"

namespace zarvo::platform {
namespace {

class WindowsClock : public SystemClockBase {
 public:
  // Local wall-clock time comes from the system, and each SYSTEMTIME field is copied as is, with
  // milliseconds in 0..999.
  time::LocalDateTime Now() override {
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    time::LocalDateTime t;
    t.year = st.wYear;
    t.month = st.wMonth;
    t.day = st.wDay;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    t.millisecond = st.wMilliseconds;
    return t;
  }
};

}  // namespace

// The clock is made on the first call, and every call returns that same shared instance.
std::shared_ptr<Clock> SystemClock() {
  static const std::shared_ptr<Clock> clock = std::make_shared<WindowsClock>();
  return clock;
}

}  // namespace zarvo::platform
