// password_protection.cpp - protecting password text in its Windows-native UTF-16LE form.
//
// Builds on ProtectData/UnprotectData; the clear bytes passing through here
// are wiped once they are no longer needed.
#include "platform/password_protection.h"

#include "common/text/text.h"
#include "common/text/utf.h"
#include "platform/data_protection.h"

namespace zarvo::platform {
namespace {

void Wipe(std::vector<uint8_t>& bytes) {
  volatile uint8_t* p = bytes.data();
  for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

void Wipe(std::u16string& units) {
  volatile char16_t* p = units.data();
  for (size_t i = 0; i < units.size(); ++i) p[i] = 0;
}

constexpr std::string_view kProtectedPasswordNames[] = {
    "StatusLoginPassword", "CallHistoryPassword", "StatusAuthPassword", "CallHistoryAuthPassword"};

}  // namespace

bool IsProtectedPasswordName(std::string_view name) {
  for (std::string_view protected_name : kProtectedPasswordNames)
    if (text::EqualsIgnoreAsciiCase(name, protected_name)) return true;
  return false;
}

std::vector<uint8_t> ProtectPassword(const std::string& utf8) {
  std::u16string units = text::Utf8ToUtf16(utf8);
  std::vector<uint8_t> plain;
  plain.reserve(units.size() * 2);  // one buffer, so the wipe reaches every copy
  text::AppendUtf16Le(plain, units);
  Wipe(units);
  std::vector<uint8_t> blob = ProtectData(plain);
  Wipe(plain);
  return blob;
}

std::optional<std::string> UnprotectPassword(const std::vector<uint8_t>& blob) {
  std::optional<std::vector<uint8_t>> plain = UnprotectData(blob);
  if (!plain) return std::nullopt;
  std::optional<std::string> text;
  if (plain->size() % 2 == 0) {
    std::u16string units = text::Utf16LeUnits(*plain);
    // Tolerate a terminating NUL, as a blob made from a C string would hold.
    if (const size_t nul = units.find(u'\0'); nul != std::u16string::npos) units.resize(nul);
    text = text::Utf16ToUtf8(units);
    Wipe(units);
  }
  Wipe(*plain);
  return text;
}

}  // namespace zarvo::platform
