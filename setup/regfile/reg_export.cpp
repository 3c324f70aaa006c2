// reg_export.cpp - writing store keys as .reg text for the setup's own reader.
#include "setup/regfile/reg_export.h"

#include <cstdio>

#include "common/text/utf.h"

namespace zarvo::setup {
namespace {

constexpr char kHeader[] = "Windows Registry Editor Version 5.00";
constexpr char kLineEnd[] = "\r\n";
// Hexadecimal data wraps after this many characters per line, as the
// system's editor wraps it.
constexpr size_t kHexLineWidth = 76;

ERegExportError CannotWrite(const std::string& key, const std::string& name,
                            const std::string& why) {
  return ERegExportError("The value \"" + name + "\" of " + key + " cannot be exported: " + why);
}

std::string ValueLineStart(const std::string& name) {
  return "\"" + name + "\"=";
}

// "hex:01,02,..." with a backslash and a two-space indent at each wrap.
std::string HexData(const std::string& start, const std::vector<uint8_t>& bytes) {
  std::string out = start;
  // width counts the characters on the current output line, starting with the prefix. With
  // "\"Data\"=hex:" (11 characters) each byte adds 3, so the first wrap comes after the 22nd byte
  // (11 + 66 = 77). Each continuation line restarts at 2 for its indent and holds 25 bytes.
  size_t width = start.size();
  for (size_t i = 0; i < bytes.size(); ++i) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    out += pair;
    width += 2;
    // The last byte gets no comma, and a wrap is only written after a comma, so the final line
    // never ends in a backslash.
    if (i + 1 == bytes.size()) break;
    out += ',';
    ++width;
    if (width >= kHexLineWidth) {
      out += "\\";
      out += kLineEnd;
      out += "  ";
      width = 2;
    }
  }
  return out;
}

std::string ValueLine(const std::string& key, const std::string& name,
                      const platform::RegValue& value) {
  // The reader takes the name up to the first double quote and reads one line at a time with no
  // escapes, so a quote or line break in a name or in string text would not read back as written.
  if (name.find('"') != std::string::npos)
    throw CannotWrite(key, name, "its name holds a double quote");
  if (name.find_first_of("\r\n") != std::string::npos)
    throw CannotWrite(key, name, "its name holds a line break");
  const std::string start = ValueLineStart(name);
  switch (value.type) {
    case platform::RegType::Sz: {
      const std::string text = platform::StringFromValueData(value.data);
      if (text.find('"') != std::string::npos)
        throw CannotWrite(key, name, "the text holds a double quote");
      if (text.find_first_of("\r\n") != std::string::npos)
        throw CannotWrite(key, name, "the text holds a line break");
      return start + "\"" + text + "\"";
    }
    case platform::RegType::DWord: {
      if (value.data.size() != 4) throw CannotWrite(key, name, "its data is not 4 bytes long");
      // The four data bytes are little-endian: 01 00 00 00 gives 1 and is written
      // "dword:00000001".
      const uint32_t number = uint32_t{value.data[0]} | uint32_t{value.data[1]} << 8 |
                              uint32_t{value.data[2]} << 16 | uint32_t{value.data[3]} << 24;
      char hex[16];
      std::snprintf(hex, sizeof hex, "dword:%08x", number);
      return start + hex;
    }
    case platform::RegType::Binary: return HexData(start + "hex:", value.data);
    case platform::RegType::ExpandSz:
    case platform::RegType::MultiSz:
      if (value.data.size() % 2 != 0)
        throw CannotWrite(key, name, "its text data has an odd number of bytes");
      return HexData(start + (value.type == platform::RegType::ExpandSz ? "hex(2):" : "hex(7):"),
                     value.data);
    // Written as byte pairs, which the reader keeps as hexadecimal text rather than as a number.
    case platform::RegType::QWord:
      if (value.data.size() != 8) throw CannotWrite(key, name, "its data is not 8 bytes long");
      return HexData(start + "hex(b):", value.data);
    case platform::RegType::None: break;
  }
  throw CannotWrite(key, name, "its type has no form the importer reads");
}

void ExportKey(platform::Registry& registry, platform::RegHive hive, const std::string& path,
               std::string& out) {
  auto key = registry.OpenKey(hive, path, platform::RegAccess::ReadOnly);
  if (!key) return;  // deleted meanwhile
  // The root key shows as the hive name alone; a subkey shows as the hive name, a backslash and
  // the path.
  const std::string display =
      std::string(platform::HiveName(hive)) + (path.empty() ? "" : "\\" + path);
  if (display.find_first_of("\r\n") != std::string::npos)
    throw ERegExportError("The key " + display +
                          " cannot be exported: its name holds a line break");
  // A blank line comes before each section, so the header is followed by an empty line and then
  // the first [key] line.
  out += kLineEnd;
  out += "[" + display + "]" + kLineEnd;
  for (const std::string& name : key->ValueNames()) {
    const auto value = key->QueryValue(name);
    // A value that can no longer be queried is left out rather than failing the export.
    if (!value) continue;
    out += ValueLine(display, name, *value) + kLineEnd;
  }
  // Subkeys follow all values of their parent, depth first, each with its full path from the hive.
  for (const std::string& sub : key->SubKeyNames())
    ExportKey(registry, hive, path.empty() ? sub : path + "\\" + sub, out);
}

}  // namespace

std::string ExportRegText(platform::Registry& registry, platform::RegHive hive,
                          const std::string& path) {
  // Only the starting key must exist; subkeys that vanish during the walk are skipped by ExportKey
  // without an error.
  if (!registry.KeyExists(hive, path))
    throw ERegExportError("The system was unable to find the specified registry key or value.");
  std::string out = std::string(kHeader) + kLineEnd;
  ExportKey(registry, hive, path, out);
  return out;
}

std::string EncodeRegFile(const std::string& utf8_text) {
  // The UTF-16LE byte-order mark comes first, then each UTF-16 unit as low byte and then high
  // byte, so "A" becomes 41 00.
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text::Utf8ToUtf16(utf8_text)) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

}  // namespace zarvo::setup
