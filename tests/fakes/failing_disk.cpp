// failing_disk.cpp - the WholeFileWriter whose disk fails on demand.
#include "tests/fakes/failing_disk.h"

#include <cerrno>

namespace zarvo::fakes {

bool FailingDisk::Replace(const std::string& path, std::string_view bytes) {
  // The fault is read and both counters are updated under the lock, which is released before the
  // real write. A Set from another thread therefore affects only later replaces, and the file
  // write never holds the mutex.
  Fault fault;
  {
    std::lock_guard lock(FMutex);
    ++FAttempts;
    fault = FFault;
    if (fault != Fault::kNone) ++FFailures;
  }
  // A faulted replace sets errno as the system would on such a disk and returns false without
  // touching the file.
  switch (fault) {
    case Fault::kFull: errno = ENOSPC; return false;
    case Fault::kReadOnly: errno = EROFS; return false;
    case Fault::kNone: break;
  }
  return platform::ReplaceFileAtomically(path, bytes);
}

void FailingDisk::Set(Fault fault) {
  std::lock_guard lock(FMutex);
  FFault = fault;
}

int FailingDisk::Attempts() const {
  std::lock_guard lock(FMutex);
  return FAttempts;
}

int FailingDisk::Failures() const {
  std::lock_guard lock(FMutex);
  return FFailures;
}

}  // namespace zarvo::fakes
