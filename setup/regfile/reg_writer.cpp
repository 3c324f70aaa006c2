// reg_writer.cpp - ImportFile, WriteKeyList and WriteToRegistry: a .reg model into the store.
//
// Strings become REG_SZ, except the stored passwords, which are written as
// REG_BINARY holding their protected form (the service's reader turns it
// back into text). Numbers become REG_DWORD, binary data REG_BINARY. The
// three kinds the model keeps as hexadecimal text are decoded and written
// as the typed values Windows' importer writes (REG_EXPAND_SZ and
// REG_MULTI_SZ as UTF-16LE bytes, REG_QWORD as eight little-endian bytes);
// a payload that does not decode to such a value is skipped with a trace
// line and changes nothing else.
#include <cstdio>
#include <filesystem>

#include "platform/password_protection.h"
#include "setup/regfile/reg_file.h"
#include "setup/regfile/reg_trace_texts.h"

namespace zarvo::setup {
namespace {

// The typed value of a hexadecimal payload, or nullopt when it does not
// decode: a bad pair, UTF-16 text of an odd length, a QWORD not 8 bytes.
std::optional<platform::RegValue> DecodeHexPayload(const TRegValue& value) {
  std::vector<uint8_t> bytes;
  try {
    bytes = HexTextToBytes(value.StringValue);
  } catch (const EConvertError&) {
    return std::nullopt;
  }
  switch (value.DataType) {
    case rvtExpandString:
      if (bytes.size() % 2 != 0) return std::nullopt;
      return platform::RegValue{platform::RegType::ExpandSz, std::move(bytes)};
    case rvtMultiString:
      if (bytes.size() % 2 != 0) return std::nullopt;
      return platform::RegValue{platform::RegType::MultiSz, std::move(bytes)};
    case rvtQWord:
      if (bytes.size() != 8) return std::nullopt;
      return platform::RegValue{platform::RegType::QWord, std::move(bytes)};
    default: break;
  }
  return std::nullopt;
}

// Writes one value, announced by its trace line. A refused write throws.
void WriteValue(platform::RegistryKey& key, const TRegValue& value) {
  switch (value.DataType) {
    case rvtString:
      RegTrace(trace::kString + value.Name);
      if (platform::IsProtectedPasswordName(value.Name))
        key.SetValue(value.Name,
                     platform::MakeBinaryValue(platform::ProtectPassword(value.StringValue)));
      else
        key.SetValue(value.Name, platform::MakeStringValue(value.StringValue));
      return;
    case rvtDWord: {
      char hex[9];
      std::snprintf(hex, sizeof hex, "%08X", value.DWordValue);
      RegTrace(trace::kDWord + value.Name + " = " + hex);
      key.SetValue(value.Name, platform::MakeDWordValue(value.DWordValue));
      return;
    }
    case rvtBinary:
      RegTrace(trace::kBinary + value.Name);
      key.SetValue(value.Name, platform::MakeBinaryValue(value.BinaryValue));
      return;
    case rvtExpandString:
    case rvtMultiString:
    case rvtQWord: {
      RegTrace((value.DataType == rvtExpandString  ? trace::kExpand
                : value.DataType == rvtMultiString ? trace::kMulti
                                                   : trace::kQWord) +
               value.Name);
      if (const auto typed = DecodeHexPayload(value))
        key.SetValue(value.Name, *typed);
      else
        RegTrace(trace::kNotDecoded + value.Name);
      return;
    }
    case rvtNone: return;
  }
}

// Creates the key named by `path` (hive and subkey) when missing and opens
// it for writing; nullptr (with its trace line) when the path names no hive
// or either step is refused.
std::unique_ptr<platform::RegistryKey> OpenForWriting(platform::Registry& registry,
                                                      const std::string& path) {
  const platform::RegHive hive = RootKeyFromPath(path);
  if (hive == platform::RegHive::None) {
    RegTrace(trace::kInvalidPath + path);
    return nullptr;
  }
  const std::string subkey = SubKeyFromPath(path);
  if (!registry.KeyExists(hive, subkey)) {
    RegTrace(trace::kCreatingKey + path);
    try {
      registry.CreateKey(hive, subkey);
    } catch (const platform::RegistryError&) {
      RegTrace(trace::kFailedCreate + path);
      return nullptr;
    }
  }
  try {
    return registry.CreateKey(hive, subkey);
  } catch (const platform::RegistryError&) {
    RegTrace(trace::kFailedOpen + path);
    return nullptr;
  }
}

}  // namespace

void WriteKeyList(const TRegKeyList& list, platform::Registry& registry) {
  for (const auto& section : list) {
    auto key = OpenForWriting(registry, section->RegistryPath());
    if (!key) continue;
    for (int i = 0; i < section->Count(); ++i) WriteValue(*key, section->ValueAt(i));
  }
}

bool TRegKeyInfo::ImportFile(platform::Registry& registry) {
  if (FPath.empty()) {
    RegTrace(trace::kNoRegFile);
    return false;
  }
  if (!std::filesystem::is_regular_file(FPath)) {
    RegTrace(trace::kFileNotFound + FPath);
    return false;
  }
  try {
    RegTrace(trace::kProcessing + FPath);
    const TRegKeyList list = ParseRegFile(FPath);
    WriteKeyList(list, registry);
    RegTrace(trace::kCompleted);
    return true;
  } catch (const std::exception& e) {
    RegTrace(trace::kError + std::string(e.what()));
    return false;
  }
}

bool TRegKeyInfo::WriteToRegistry(platform::Registry& registry) {
  if (FCommonRegistryPath.empty()) {
    RegTrace(trace::kNoPath);
    return false;
  }
  auto key = OpenForWriting(registry, FCommonRegistryPath);
  if (!key) return false;
  // A refused write is not caught: it goes on to the caller.
  for (const auto& value : FValues) WriteValue(*key, *value);
  key.reset();
  RegTrace(trace::kKeyUpdated + FCommonRegistryPath);
  return true;
}

}  // namespace zarvo::setup
