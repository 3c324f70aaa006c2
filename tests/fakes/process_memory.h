// process_memory.h - the test process's peak memory use, for tests that
// bound what a reader keeps in memory.
#pragma once

namespace zarvo::fakes {

// The largest resident set (Windows: working set) this process has had, in KiB.
long PeakResidentKiB();

}  // namespace zarvo::fakes
