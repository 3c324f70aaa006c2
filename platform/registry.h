// registry.h - the typed, hierarchical settings store the programs share.
//
// On Windows this is the registry itself (the view of 32-bit programs); on
// Linux it is a SQLite database under ZARVO_ROOT. Values are kept as Windows
// keeps them: a type code and raw bytes, strings as UTF-16LE with their
// terminating NUL, so a value's data size is what Windows would report and
// the readers' size rules behave the same on every platform. Key paths and
// value names compare without regard to case; the spelling first written is
// the one shown.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarvo::platform {

enum class RegHive : uint32_t {
  None = 0,
  ClassesRoot,
  CurrentUser,
  LocalMachine,
  Users,
  CurrentConfig,
};

// Windows' own type codes, so stored data means the same on both platforms.
enum class RegType : uint32_t {
  None = 0,
  Sz = 1,
  ExpandSz = 2,
  Binary = 3,
  DWord = 4,
  MultiSz = 7,
  QWord = 11,
};

struct RegValue {
  RegType type = RegType::None;
  std::vector<uint8_t> data;  // exactly the bytes Windows would store
};

// A refused or failed operation on the store (Windows: a non-zero error
// code). `code` carries the Windows error number where one applies.
class RegistryError : public std::runtime_error {
 public:
  RegistryError(const std::string& message, long code = 0)
      : std::runtime_error(message), FCode(code) {}
  long code() const { return FCode; }

 private:
  long FCode;
};

// An open key. Read-only keys refuse every change with RegistryError, and
// so does a key that has been deleted since it was opened. A read through an
// open key throws RegistryError only when the store itself fails (the file
// became unreadable); a missing value is never an error.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  virtual bool ValueExists(const std::string& name) = 0;
  // Value data and type; nullopt when the value does not exist.
  virtual std::optional<RegValue> QueryValue(const std::string& name) = 0;
  virtual void SetValue(const std::string& name, const RegValue& value) = 0;
  // False when there was no such value.
  virtual bool DeleteValue(const std::string& name) = 0;
  // Value names in the order they were first written.
  virtual std::vector<std::string> ValueNames() = 0;
  // Names of the direct subkeys.
  virtual std::vector<std::string> SubKeyNames() = 0;
};

enum class RegAccess { ReadOnly, ReadWrite };

class Registry {
 public:
  virtual ~Registry() = default;
  // Opens an existing key; nullptr when it does not exist or cannot be
  // opened (no store yet, a damaged store, write access refused). Never
  // creates anything.
  virtual std::unique_ptr<RegistryKey> OpenKey(RegHive hive, const std::string& path,
                                               RegAccess access) = 0;
  // As OpenKey, except that a store which is there but cannot be read (held
  // locked by another writer past the wait, damaged) throws RegistryError
  // instead of reading as a missing key. Stores that cannot tell the two
  // apart open as OpenKey does.
  virtual std::unique_ptr<RegistryKey> OpenKeyOrThrow(RegHive hive, const std::string& path,
                                                      RegAccess access) {
    return OpenKey(hive, path, access);
  }
  virtual bool KeyExists(RegHive hive, const std::string& path) = 0;
  // Opens the key for writing, creating it and any missing parents.
  // Throws RegistryError when the store refuses.
  virtual std::unique_ptr<RegistryKey> CreateKey(RegHive hive, const std::string& path) = 0;
  // Deletes the key with its values and subkeys; false when it did not exist.
  // Throws RegistryError when the store refuses (a hive's root, no write
  // access, a damaged store).
  virtual bool DeleteKey(RegHive hive, const std::string& path) = 0;
};

// The machine's store (Linux: $ZARVO_ROOT/var/lib/zarvo-callerid/registry.sqlite).
std::unique_ptr<Registry> OpenMachineRegistry();

// Helpers for the Windows data forms.
RegValue MakeStringValue(const std::string& utf8, RegType type = RegType::Sz);
RegValue MakeDWordValue(uint32_t value);
RegValue MakeQWordValue(uint64_t value);
RegValue MakeBinaryValue(std::vector<uint8_t> bytes);
RegValue MakeMultiStringValue(const std::vector<std::string>& utf8_strings);
// The text of string data: UTF-16LE up to the first NUL, as UTF-8.
std::string StringFromValueData(const std::vector<uint8_t>& data);
std::vector<std::string> MultiStringFromValueData(const std::vector<uint8_t>& data);

const char* HiveName(RegHive hive);  // "HKEY_LOCAL_MACHINE", ...

}  // namespace zarvo::platform
