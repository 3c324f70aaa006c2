// reg_key_info.h - the setup's model of one registry key and its values.
//
// `TRegKeyInfo` holds the values of a .reg settings file in file order, lets
// the settings form show and edit them as text, and writes them to the
// settings store: `ImportFile` writes every key section of its file to its
// own key (the default install), `WriteToRegistry` writes the model's own
// values to `RegistryPath` (the custom install). Names are not unique; every
// lookup takes the first value whose name matches without regard to ASCII
// case. Text is UTF-8 throughout.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarvo::platform {
class Registry;
}

namespace zarvo::setup {

// Ordinals 0 to 6, in this order; rvtNone marks a missing value and is
// never written.
enum TRegValueType : uint8_t {
  rvtString,
  rvtDWord,
  rvtBinary,
  rvtExpandString,
  rvtMultiString,
  rvtQWord,
  rvtNone,
};

// One value. Only the field that belongs to DataType is meaningful; for
// rvtExpandString, rvtMultiString and rvtQWord StringValue holds the
// payload text of the file (comma-separated hexadecimal pairs), undecoded.
struct TRegValue {
  std::string Name;
  TRegValueType DataType = rvtNone;
  std::string StringValue;
  uint32_t DWordValue = 0;
  std::vector<uint8_t> BinaryValue;
};

// A text that is not valid hexadecimal or not a number where one is
// needed; it ends the read of a .reg file.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `TRegKeyInfo` - one key's values as read from a .reg file or written to the store.
class TRegKeyInfo {
 public:
  // Path := APath, no values, RegistryPath empty.
  explicit TRegKeyInfo(std::string APath);
  virtual ~TRegKeyInfo();
  TRegKeyInfo(const TRegKeyInfo&) = delete;
  TRegKeyInfo& operator=(const TRegKeyInfo&) = delete;

  const std::string& Path() const { return FPath; }
  int Count() const { return GetCount(); }
  const std::string& RegistryPath() const { return FCommonRegistryPath; }
  void SetRegistryPath(std::string path) { FCommonRegistryPath = std::move(path); }

  void AddValue(const std::string& AName, TRegValueType AType, const std::string& AStringValue);
  void AddValue(const std::string& AName, TRegValueType AType, uint32_t ADWordValue);
  void AddValue(const std::string& AName, TRegValueType AType,
                const std::vector<uint8_t>& ABinaryValue);

  int GetCount() const;
  // Empty when Index is outside 0 .. Count - 1.
  std::string GetKeyNameByIndex(int Index) const;
  // Index of the first value named ValueName (ASCII case ignored); -1 when none.
  int FindValueByName(const std::string& ValueName) const;
  // The value as text (decimal number, spaced hexadecimal bytes, or the
  // string); ValueType := rvtNone and "" when the name is missing.
  std::string GetValueByKeyEx(const std::string& KeyName, TRegValueType& ValueType) const;
  std::string GetValueByKey(const std::string& KeyName) const;

  bool UpdateValue(const std::string& ValueName, const std::string& NewValue,
                   TRegValueType ValueType);
  bool UpdateValue(const std::string& ValueName, uint32_t NewValue);
  bool UpdateValue(const std::string& ValueName, const std::vector<uint8_t>& NewValue);
  // Sets a value from the text of an edit box, converting it to the value's
  // type; false when the text does not convert (the value is unchanged).
  bool UpdateValueAuto(const std::string& KeyName, const std::string& StringValue);

  // Reads the file at Path and writes every section to its own key. False
  // on any error (no file, a conversion error, a refused write); values
  // written before the error stay written.
  bool ImportFile(platform::Registry& registry);
  // Writes this object's values to RegistryPath. False for a missing or
  // invalid path or a key that cannot be made; a refused value write throws
  // (platform::RegistryError) to the caller.
  bool WriteToRegistry(platform::Registry& registry);

  // Read access for the writers and the file loader.
  const TRegValue& ValueAt(int Index) const { return GetValue(Index); }

 private:
  friend bool LoadRegFile(TRegKeyInfo& info);
  // Throws std::out_of_range for an index outside the list.
  const TRegValue& GetValue(int Index) const;
  TRegValue* Find(const std::string& name);
  void Append(std::unique_ptr<TRegValue> value);

  std::string FPath;
  std::vector<std::unique_ptr<TRegValue>> FValues;
  std::string FCommonRegistryPath;
};

// The key sections of a .reg file, in file order.
using TRegKeyList = std::vector<std::unique_ptr<TRegKeyInfo>>;

}  // namespace zarvo::setup
