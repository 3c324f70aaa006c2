// process_memory_posix.cpp - the peak resident set from getrusage.
#include <sys/resource.h>

#include "tests/fakes/process_memory.h"

namespace zarvo::fakes {

long PeakResidentKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace zarvo::fakes
