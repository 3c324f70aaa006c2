// registry_values.cpp - the Windows data forms of registry values.
#include "common/text/utf.h"
#include "platform/registry.h"

namespace zarvo::platform {

// The data is the UTF-16LE units plus two zero bytes for the terminating NUL, so "ab" gives 61 00
// 62 00 00 00, six bytes, which is the size Windows reports.
RegValue MakeStringValue(const std::string& utf8, RegType type) {
  RegValue v{type, {}};
  text::AppendUtf16Le(v.data, text::Utf8ToUtf16(utf8));
  v.data.push_back(0);
  v.data.push_back(0);
  return v;
}

// The bytes are little-endian, least significant first, so 0x12345678 is stored as 78 56 34 12.
RegValue MakeDWordValue(uint32_t value) {
  RegValue v{RegType::DWord, {}};
  for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return v;
}

RegValue MakeQWordValue(uint64_t value) {
  RegValue v{RegType::QWord, {}};
  for (int i = 0; i < 8; ++i) v.data.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return v;
}

RegValue MakeBinaryValue(std::vector<uint8_t> bytes) {
  return RegValue{RegType::Binary, std::move(bytes)};
}

// Each string ends in its own NUL and the list ends in one more, so {"a"} gives 61 00 00 00 00 00,
// and an empty list is just 00 00.
RegValue MakeMultiStringValue(const std::vector<std::string>& utf8_strings) {
  RegValue v{RegType::MultiSz, {}};
  for (const auto& s : utf8_strings) {
    text::AppendUtf16Le(v.data, text::Utf8ToUtf16(s));
    v.data.push_back(0);
    v.data.push_back(0);
  }
  v.data.push_back(0);
  v.data.push_back(0);
  return v;
}

// Text after the first NUL is dropped, and data holding no NUL is taken whole.
std::string StringFromValueData(const std::vector<uint8_t>& data) {
  std::u16string units = text::Utf16LeUnits(data);
  const auto nul = units.find(u'\0');
  if (nul != std::u16string::npos) units.resize(nul);
  return text::Utf16ToUtf8(units);
}

std::vector<std::string> MultiStringFromValueData(const std::vector<uint8_t>& data) {
  std::vector<std::string> out;
  std::u16string current;
  for (char16_t c : text::Utf16LeUnits(data)) {
    if (c == u'\0') {
      // An empty string marks the end of the list, so anything after a double NUL is ignored.
      if (current.empty()) break;
      out.push_back(text::Utf16ToUtf8(current));
      current.clear();
    } else {
      current += c;
    }
  }
  // This keeps a last string that lacks its terminating NUL.
  if (!current.empty()) out.push_back(text::Utf16ToUtf8(current));
  return out;
}

const char* HiveName(RegHive hive) {
  switch (hive) {
    case RegHive::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case RegHive::CurrentUser: return "HKEY_CURRENT_USER";
    case RegHive::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case RegHive::Users: return "HKEY_USERS";
    case RegHive::CurrentConfig: return "HKEY_CURRENT_CONFIG";
    case RegHive::None: break;
  }
  return "";
}

}  // namespace zarvo::platform
