// settings_readers.h - the service's view of SettingsKey.
//
// Every value is read with a fresh read-only handle at the moment the
// reading part needs it, so a change the setup makes takes effect at the
// next read. Each reader keeps its own default (the same for a missing key
// and a missing value), normalisation and trace line. A value the reader
// cannot take throws SettingsError with the registry's own texts; a store
// that is there but cannot be read (locked past the wait, damaged) throws
// the store's RegistryError.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/registry.h"
#include "service/host/diagnostic_log.h"

namespace zarvo::service {

inline constexpr char kSettingsKeyPath[] = "Software\\OrvelleTamsk\\ZarvoCallerID\\v1";

// `CallLogTimeout` bounds: below 1 counts as the default, above the
// maximum as the maximum.
inline constexpr int32_t kCallLogTimeoutDefault = 5;
inline constexpr int32_t kCallLogTimeoutMax = 60;
int32_t BoundCallLogTimeout(int32_t seconds);

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The two reading operations every reader is built on. A missing key and a
// missing value give the same result: empty text, or `missing`.
class SettingsStore {
 public:
  explicit SettingsStore(platform::Registry& registry) : FRegistry(registry) {}
  std::string ReadText(const std::string& name);
  int32_t ReadInteger(const std::string& name, int32_t missing);
  // A password: REG_BINARY holds the protected form, REG_SZ a plain text
  // left by earlier installations.
  std::string ReadPassword(const std::string& name);

 private:
  platform::Registry& FRegistry;
};

// One reader per value of SettingsKey, in the order the service reads them.
class SettingsReaders {
 public:
  SettingsReaders(platform::Registry& registry, DiagnosticLog& log);

  // Read once at service creation.
  std::string CallHistoryFilePath();
  // Read at every start and continue.
  int32_t Port();
  // Read by the device monitor at each device connection.
  std::string CallLogBaseURL();
  std::string CallLogResource();
  int32_t CallLogTimeout();
  std::string StatusBaseURL();
  std::string CallHistoryBaseURL();
  // Read by the status upload thread at its start.
  int32_t StatusInterval();
  std::string StatusLoginBaseURL();
  std::string StatusLoginResource();
  std::string StatusResource();
  std::string StatusLoginPassword();
  std::string StatusLoginMethod();
  // Read by the call-history upload thread at its start.
  int32_t CallHistoryInterval();
  std::string CallHistoryLoginBaseURL();
  std::string CallHistoryLoginResource();
  std::string CallHistoryResource();
  int32_t CallHistoryCount();
  std::string CallHistoryPassword();
  std::string CallHistoryLoginMethod();
  // The credentials the status and call-history clients send as HTTP Basic
  // authentication; empty by default.
  std::string StatusAuthUserName();
  std::string StatusAuthPassword();
  std::string CallHistoryAuthUserName();
  std::string CallHistoryAuthPassword();

 private:
  // Reads a text value and writes `prefix` + the time afterwards, also
  // when the read failed.
  std::string ReadTextLogged(const char* name, const char* prefix);

  SettingsStore FStore;
  DiagnosticLog& FLog;
};

}  // namespace zarvo::service
