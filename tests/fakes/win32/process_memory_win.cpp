// process_memory_win.cpp - the peak working set from GetProcessMemoryInfo.
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include "tests/fakes/process_memory.h"

namespace zarvo::fakes {

long PeakResidentKiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

}  // namespace zarvo::fakes
