// diagnostic_log.cpp - on/off by file presence, one lock per line.
#include "service/host/diagnostic_log.h"

#include "platform/charset.h"
#include "platform/regional_format.h"

namespace zarvo::service {

DiagnosticLog::DiagnosticLog(std::shared_ptr<platform::Clock> clock) : FClock(std::move(clock)) {}

void DiagnosticLog::OpenAtCreation(const std::string& path) {
  std::lock_guard lock(FMutex);
  FOn = platform::FileExists(path);
  // On even when the open fails: the lines are then dropped silently.
  if (FOn) FFile = platform::OpenForAppend(path);
}

bool DiagnosticLog::IsOn() const {
  std::lock_guard lock(FMutex);
  return FOn;
}

void DiagnosticLog::WriteLine(std::string_view text) {
  // Composed outside the lock; only the write itself is serialised.
  std::string bytes = platform::Utf8ToSystemCodePage(text);
  bytes += "\r\n";
  std::lock_guard lock(FMutex);
  if (FOn && FFile) FFile->Write(bytes);  // a failed write is dropped
}

void DiagnosticLog::WriteWithTime(std::string_view prefix) {
  if (!IsOn()) return;
  WriteLine(std::string(prefix) + TimeText());
}

std::string DiagnosticLog::TimeText() const {
  return platform::LongTimeText(FClock->Now());
}

void DiagnosticLog::Close() {
  std::lock_guard lock(FMutex);
  if (FFile) FFile->Close();
  FFile.reset();
}

}  // namespace zarvo::service
