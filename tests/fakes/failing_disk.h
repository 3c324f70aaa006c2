// failing_disk.h - a WholeFileWriter over the real files whose disk can be
// made full or read-only.
//
// While a fault is set, every replace fails as the system's would on such
// a disk (errno ENOSPC or EROFS) and leaves the files as they are; without
// one it writes through the system's atomic replace.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "platform/whole_files.h"

namespace zarvo::fakes {

class FailingDisk : public platform::WholeFileWriter {
 public:
  enum class Fault { kNone, kFull, kReadOnly };

  bool Replace(const std::string& path, std::string_view bytes) override;

  void Set(Fault fault);
  // Replaces tried so far, and those that failed.
  int Attempts() const;
  int Failures() const;

 private:
  mutable std::mutex FMutex;
  Fault FFault = Fault::kNone;
  int FAttempts = 0;
  int FFailures = 0;
};

}  // namespace zarvo::fakes
