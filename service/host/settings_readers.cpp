// settings_readers.cpp - defaults, normalisation and trace lines of every
// SettingsKey value.
#include "service/host/settings_readers.h"

#include <cstring>

#include "common/text/text.h"
#include "platform/password_protection.h"

namespace zarvo::service {
namespace {

// The first pattern reports a protected password that cannot be unprotected or integer data longer
// than 4 bytes; the second reports a value of a type the reader does not accept.
constexpr char kFailedToGetData[] = "Failed to get data for '%s'";
constexpr char kInvalidDataType[] = "Invalid data type for '%s'";

// Only the first "%s" is replaced by `name`; both patterns above contain exactly one.
std::string Format(const char* pattern, const std::string& name) {
  std::string text = pattern;
  text.replace(text.find("%s"), 2, name);
  return text;
}

// Control characters are trimmed first, then the rest is upper-cased.
std::string TrimUpper(const std::string& s) {
  return text::UpperCase(text::TrimControl(s));
}

// The service never creates the key: a read-only open or nothing. A store
// that is there but cannot be read fails the read like a value of the
// wrong type, so it is reported rather than taken for missing settings.
std::unique_ptr<platform::RegistryKey> OpenSettingsKey(platform::Registry& registry) {
  // A null key means there are no settings, and the readers then return their defaults; other open
  // failures throw.
  return registry.OpenKeyOrThrow(platform::RegHive::LocalMachine, kSettingsKeyPath,
                                 platform::RegAccess::ReadOnly);
}

// Empty data gives empty text whatever its type. Sz and ExpandSz are decoded as strings. Binary is
// accepted only under a protected password name and is unprotected. Every other type throws.
std::string StringData(const std::string& name, const platform::RegValue& value) {
  if (value.data.empty()) return {};
  if (value.type == platform::RegType::Sz || value.type == platform::RegType::ExpandSz)
    return platform::StringFromValueData(value.data);
  if (value.type == platform::RegType::Binary && platform::IsProtectedPasswordName(name)) {
    auto plain = platform::UnprotectPassword(value.data);
    if (!plain) throw SettingsError(Format(kFailedToGetData, name));
    return *plain;
  }
  throw SettingsError(Format(kInvalidDataType, name));
}

}  // namespace

// The key is opened again on each read. A missing key or value gives empty text, not an error.
std::string SettingsStore::ReadText(const std::string& name) {
  auto key = OpenSettingsKey(FRegistry);
  if (!key) return {};
  auto value = key->QueryValue(name);
  if (!value) return {};
  return StringData(name, *value);
}

// A missing key or value gives `missing`. The size is checked before the type, so an 8-byte value
// reports "Failed to get data" rather than "Invalid data type". Bytes are assembled little-endian:
// {0x4F, 0x35, 0, 0} gives 0x354F = 13647. Shorter data leaves the high bytes zero, and values
// above 0x7FFFFFFF come out negative.
int32_t SettingsStore::ReadInteger(const std::string& name, int32_t missing) {
  auto key = OpenSettingsKey(FRegistry);
  if (!key) return missing;
  auto value = key->QueryValue(name);
  if (!value) return missing;
  // At most 4 bytes are fetched: longer data does not fit.
  if (value->data.size() > 4) throw SettingsError(Format(kFailedToGetData, name));
  if (value->type != platform::RegType::DWord) throw SettingsError(Format(kInvalidDataType, name));
  uint32_t raw = 0;
  for (size_t i = 0; i < value->data.size(); ++i) raw |= uint32_t{value->data[i]} << (8 * i);
  return static_cast<int32_t>(raw);
}

std::string SettingsStore::ReadPassword(const std::string& name) {
  return ReadText(name);
}

// Zero or negative gives the default, anything above the maximum is clamped to it, and values in
// range pass unchanged.
int32_t BoundCallLogTimeout(int32_t seconds) {
  if (seconds < 1) return kCallLogTimeoutDefault;
  if (seconds > kCallLogTimeoutMax) return kCallLogTimeoutMax;
  return seconds;
}

SettingsReaders::SettingsReaders(platform::Registry& registry, DiagnosticLog& log)
    : FStore(registry), FLog(log) {}

// The prefix line is written whether the read succeeds or throws; the value itself never appears
// in the trace.
std::string SettingsReaders::ReadTextLogged(const char* name, const char* prefix) {
  try {
    std::string value = FStore.ReadText(name);
    FLog.WriteWithTime(prefix);
    return value;
  } catch (...) {
    FLog.WriteWithTime(prefix);
    throw;
  }
}

// Unlike the other logged readers, this one writes the path into its line. A failed read writes
// the line with no path, then rethrows.
std::string SettingsReaders::CallHistoryFilePath() {
  constexpr char kPrefix[] = "Service CallHistoryFilePath = ";
  std::string path;
  try {
    path = FStore.ReadText("CallHistoryFilePath");
  } catch (...) {
    // IsOn is checked first so the line is not composed while the log is off.
    if (FLog.IsOn()) FLog.WriteLine(kPrefix + std::string(": ") + FLog.TimeText());
    throw;
  }
  if (FLog.IsOn()) FLog.WriteLine(kPrefix + path + ": " + FLog.TimeText());
  return path;
}

int32_t SettingsReaders::Port() {
  constexpr char kLine[] = "Service Port : ";
  try {
    // 13647 is used when the key or value is missing; a value of the wrong type still throws.
    const int32_t port = FStore.ReadInteger("Port", 13647);
    FLog.WriteWithTime(kLine);
    return port;
  } catch (...) {
    FLog.WriteWithTime(kLine);
    throw;
  }
}

std::string SettingsReaders::CallLogBaseURL() {
  return ReadTextLogged("CallLogBaseURL", "Service CallLogBaseURL OK :");
}

std::string SettingsReaders::CallLogResource() {
  // Read without any trace line, as are all the readers below.
  return TrimUpper(FStore.ReadText("CallLogResource"));
}

int32_t SettingsReaders::CallLogTimeout() {
  // The stored value passes through BoundCallLogTimeout, so the result is always between 1 and
  // kCallLogTimeoutMax.
  return BoundCallLogTimeout(FStore.ReadInteger("CallLogTimeout", kCallLogTimeoutDefault));
}

std::string SettingsReaders::StatusBaseURL() {
  return ReadTextLogged("StatusBaseURL", "Service StatusBaseURL OK :");
}

std::string SettingsReaders::CallHistoryBaseURL() {
  return ReadTextLogged("CallHistoryBaseURL", "Service CallerHistoryBaseURL OK :");
}

int32_t SettingsReaders::StatusInterval() {
  // A missing value gives 0.
  return FStore.ReadInteger("StatusInterval", 0);
}

std::string SettingsReaders::StatusLoginBaseURL() {
  return TrimUpper(FStore.ReadText("StatusLoginBaseURL"));
}

std::string SettingsReaders::StatusLoginResource() {
  return TrimUpper(FStore.ReadText("StatusLoginResource"));
}

std::string SettingsReaders::StatusResource() {
  return TrimUpper(FStore.ReadText("StatusResource"));
}

std::string SettingsReaders::StatusLoginPassword() {
  return FStore.ReadPassword("StatusLoginPassword");
}

std::string SettingsReaders::StatusLoginMethod() {
  return TrimUpper(FStore.ReadText("StatusLoginMethod"));
}

int32_t SettingsReaders::CallHistoryInterval() {
  return FStore.ReadInteger("CallHistoryInterval", 60);
}

std::string SettingsReaders::CallHistoryLoginBaseURL() {
  // The CallHistory login address, resource and user name are returned as stored, without the
  // trimming and upper-casing the Status counterparts get.
  return FStore.ReadText("CallHistoryLoginBaseURL");
}

std::string SettingsReaders::CallHistoryLoginResource() {
  return FStore.ReadText("CallHistoryLoginResource");
}

std::string SettingsReaders::CallHistoryResource() {
  return FStore.ReadText("CallHistoryResource");
}

int32_t SettingsReaders::CallHistoryCount() {
  // The default of 200 equals kCallHistoryCapacity.
  return FStore.ReadInteger("CallHistoryCount", 200);
}

std::string SettingsReaders::CallHistoryPassword() {
  return FStore.ReadPassword("CallHistoryPassword");
}

std::string SettingsReaders::CallHistoryLoginMethod() {
  return TrimUpper(FStore.ReadText("CallHistoryLoginMethod"));
}

std::string SettingsReaders::StatusAuthUserName() {
  return FStore.ReadText("StatusAuthUserName");
}

std::string SettingsReaders::StatusAuthPassword() {
  return FStore.ReadPassword("StatusAuthPassword");
}

std::string SettingsReaders::CallHistoryAuthUserName() {
  return FStore.ReadText("CallHistoryAuthUserName");
}

std::string SettingsReaders::CallHistoryAuthPassword() {
  return FStore.ReadPassword("CallHistoryAuthPassword");
}

}  // namespace zarvo::service
