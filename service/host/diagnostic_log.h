// diagnostic_log.h - the service's optional trace file.
//
// Switched on only by the presence of its file when the service is
// created; lines are appended as given (no prefix of ours), converted to
// the system's 8-bit character set and ended with CR LF. Nothing about the
// log ever stops the service: a file that cannot be opened or written only
// means silence. Closed by the first stop, never reopened in that process.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/files.h"

namespace zarvo::service {

class DiagnosticLog {
 public:
  explicit DiagnosticLog(std::shared_ptr<platform::Clock> clock);

  // Switches the log on when `path` exists (and opens it for appending);
  // otherwise off for the life of the process.
  void OpenAtCreation(const std::string& path);
  bool IsOn() const;
  // Appends `text` and CR LF while the log is on and open.
  void WriteLine(std::string_view text);
  // Appends `prefix` followed by the time (the locale's long time text of
  // now), the form almost every line takes.
  void WriteWithTime(std::string_view prefix);
  // The current time as the lines write it.
  std::string TimeText() const;
  // Closes the file; the log stays on but later lines are dropped.
  void Close();

 private:
  std::shared_ptr<platform::Clock> FClock;
  mutable std::mutex FMutex;
  bool FOn = false;
  std::unique_ptr<platform::AppendFile> FFile;
};

}  // namespace zarvo::service
