// reg_key_info.cpp - the value list of TRegKeyInfo: adding, lookup, text forms and updates.
//
// The writers (ImportFile, WriteToRegistry) live in reg_writer.cpp.
#include "setup/regfile/reg_key_info.h"

#include <cstdio>

#include "common/text/text.h"
#include "setup/regfile/number_text.h"
#include "setup/regfile/reg_file.h"

namespace zarvo::setup {
namespace {

// The number syntax of the settings form: "0x" and hexadecimal digits, or a
// signed 64-bit integer (decimal, or hexadecimal after "$").
std::optional<int64_t> NumberFromText(const std::string& text) {
  // "0x" is case-sensitive and needs at least one digit: "0xFF" gives 255, "0X10" and "0x" give
  // nothing, and "0xFFFFFFFFFFFFFFFF" wraps to -1.
  if (text.rfind("0x", 0) == 0) {
    const auto bits = TryHexToUInt64(std::string_view(text).substr(2));
    if (!bits) return std::nullopt;
    return static_cast<int64_t>(*bits);
  }
  return TryStrToInt64(text);
}

// Space-separated hexadecimal bytes: one byte per piece between single
// spaces, a blank piece a 0 byte, the low 8 bits of every other piece.
std::optional<std::vector<uint8_t>> BytesFromSpacedText(const std::string& text) {
  std::vector<uint8_t> bytes;
  // Empty text gives no bytes. Otherwise pieces lie between single spaces: "0A  1FF" splits into
  // "0A", "" and "1FF" and gives 0A 00 FF.
  if (text.empty()) return bytes;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(' ', start);
    // When no space remains, end is npos and substr takes the rest of the text.
    const std::string piece = text::TrimControl(std::string_view(text).substr(start, end - start));
    if (piece.empty()) {
      bytes.push_back(0);
    } else {
      const auto value = TryHexToUInt64(piece);
      if (!value) return std::nullopt;
      bytes.push_back(static_cast<uint8_t>(*value & 0xFF));
    }
    if (end == std::string::npos) return bytes;
    start = end + 1;
  }
}

// Uppercase pairs joined by single spaces, the form BytesFromSpacedText reads back, for example 0A
// 00 FF.
std::string SpacedHex(const std::vector<uint8_t>& bytes) {
  std::string out;
  for (uint8_t b : bytes) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X", b);
    if (!out.empty()) out += ' ';
    out += pair;
  }
  return out;
}

}  // namespace

TRegKeyInfo::TRegKeyInfo(std::string APath) : FPath(std::move(APath)) {}

TRegKeyInfo::~TRegKeyInfo() = default;

// Takes ownership and appends without checking the name, so duplicate names can coexist.
void TRegKeyInfo::Append(std::unique_ptr<TRegValue> value) {
  FValues.push_back(std::move(value));
}

void TRegKeyInfo::AddValue(const std::string& AName, TRegValueType AType,
                           const std::string& AStringValue) {
  auto value = std::make_unique<TRegValue>();
  value->Name = AName;
  value->DataType = AType;
  value->StringValue = AStringValue;
  Append(std::move(value));
}

void TRegKeyInfo::AddValue(const std::string& AName, TRegValueType AType, uint32_t ADWordValue) {
  auto value = std::make_unique<TRegValue>();
  value->Name = AName;
  value->DataType = AType;
  value->DWordValue = ADWordValue;
  Append(std::move(value));
}

void TRegKeyInfo::AddValue(const std::string& AName, TRegValueType AType,
                           const std::vector<uint8_t>& ABinaryValue) {
  auto value = std::make_unique<TRegValue>();
  value->Name = AName;
  value->DataType = AType;
  value->BinaryValue = ABinaryValue;
  Append(std::move(value));
}

const TRegValue& TRegKeyInfo::GetValue(int Index) const {
  // Throws std::out_of_range for a bad index, whereas GetKeyNameByIndex returns an empty name
  // instead.
  if (Index < 0 || static_cast<size_t>(Index) >= FValues.size())
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
  return *FValues[static_cast<size_t>(Index)];
}

int TRegKeyInfo::GetCount() const {
  return static_cast<int>(FValues.size());
}

std::string TRegKeyInfo::GetKeyNameByIndex(int Index) const {
  if (Index < 0 || Index >= GetCount()) return {};
  return GetValue(Index).Name;
}

int TRegKeyInfo::FindValueByName(const std::string& ValueName) const {
  // Returns the first match in insertion order, compared in any ASCII case, so with duplicate
  // names the earlier value wins.
  for (size_t i = 0; i < FValues.size(); ++i)
    if (text::EqualsIgnoreAsciiCase(FValues[i]->Name, ValueName)) return static_cast<int>(i);
  return -1;
}

TRegValue* TRegKeyInfo::Find(const std::string& name) {
  const int index = FindValueByName(name);
  return index < 0 ? nullptr : FValues[static_cast<size_t>(index)].get();
}

std::string TRegKeyInfo::GetValueByKeyEx(const std::string& KeyName,
                                         TRegValueType& ValueType) const {
  const int index = FindValueByName(KeyName);
  if (index < 0) {
    ValueType = rvtNone;
    return {};
  }
  const TRegValue& value = GetValue(index);
  ValueType = value.DataType;
  // Each type reads only its own field: DWord as unsigned decimal, binary as spaced hex, and the
  // text kinds and QWord as the stored text. An absent name gives "" with rvtNone.
  switch (value.DataType) {
    case rvtDWord: return std::to_string(value.DWordValue);
    case rvtBinary: return SpacedHex(value.BinaryValue);
    case rvtString:
    case rvtExpandString:
    case rvtMultiString:
    case rvtQWord: return value.StringValue;
    case rvtNone: break;
  }
  return {};
}

std::string TRegKeyInfo::GetValueByKey(const std::string& KeyName) const {
  TRegValueType ignored;
  return GetValueByKeyEx(KeyName, ignored);
}

bool TRegKeyInfo::UpdateValue(const std::string& ValueName, const std::string& NewValue,
                              TRegValueType ValueType) {
  // An existing value takes the new type even if it was DWord or binary; its other fields keep
  // their old data, but GetValueByKeyEx reads only the field of the new type.
  if (TRegValue* value = Find(ValueName)) {
    value->DataType = ValueType;
    value->StringValue = NewValue;
  } else {
    AddValue(ValueName, ValueType, NewValue);
  }
  return true;
}

bool TRegKeyInfo::UpdateValue(const std::string& ValueName, uint32_t NewValue) {
  if (TRegValue* value = Find(ValueName)) {
    value->DataType = rvtDWord;
    value->DWordValue = NewValue;
  } else {
    AddValue(ValueName, rvtDWord, NewValue);
  }
  return true;
}

bool TRegKeyInfo::UpdateValue(const std::string& ValueName, const std::vector<uint8_t>& NewValue) {
  if (TRegValue* value = Find(ValueName)) {
    value->DataType = rvtBinary;
    value->BinaryValue = NewValue;
  } else {
    AddValue(ValueName, rvtBinary, NewValue);
  }
  return true;
}

bool TRegKeyInfo::UpdateValueAuto(const std::string& KeyName, const std::string& StringValue) {
  if (TRegValue* value = Find(KeyName)) {
    // An existing value keeps its type, and the text is parsed for that type; text that does not
    // parse returns false and changes nothing.
    switch (value->DataType) {
      case rvtDWord: {
        const auto number = NumberFromText(StringValue);
        if (!number) return false;
        // Only the low 32 bits are kept: "-1" and "$1FFFFFFFF" both store 4294967295.
        value->DWordValue = static_cast<uint32_t>(static_cast<uint64_t>(*number) & 0xFFFFFFFFu);
        return true;
      }
      case rvtBinary: {
        auto bytes = BytesFromSpacedText(StringValue);
        if (!bytes) return false;
        value->BinaryValue = std::move(*bytes);
        return true;
      }
      case rvtString:
      case rvtExpandString:
      case rvtMultiString:
      case rvtQWord: value->StringValue = StringValue; return true;
      case rvtNone: break;
    }
    return false;
  }

  // A new name has its type guessed: a number from 0 to 4294967295 becomes a DWord, so "80" and
  // "0x50" both store 80.
  const auto number = NumberFromText(StringValue);
  if (number && *number >= 0 && *number <= 0xFFFFFFFFll) {
    AddValue(KeyName, rvtDWord, static_cast<uint32_t>(*number));
    return true;
  }
  size_t non_space = 0;
  for (char c : StringValue) non_space += c != ' ' ? 1 : 0;
  // Text with a space and an even count of other characters is taken as bytes: "0A 1B" becomes
  // binary, but "hello world" fails to parse there, so the call returns false and adds nothing.
  if (StringValue.find(' ') != std::string::npos && non_space % 2 == 0) {
    auto bytes = BytesFromSpacedText(StringValue);
    if (!bytes) return false;
    AddValue(KeyName, rvtBinary, *bytes);
    return true;
  }
  // Anything else, such as "-5" or "ab cd e", is stored as a string.
  AddValue(KeyName, rvtString, StringValue);
  return true;
}

}  // namespace zarvo::setup
