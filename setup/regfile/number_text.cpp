// number_text.cpp - decimal and "$" hexadecimal integers from text.
#include "setup/regfile/number_text.h"

#include <limits>

namespace zarvo::setup {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decimal digits with a sign, inside [min, max].
std::optional<int64_t> Decimal(std::string_view text, int64_t min, int64_t max) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulated as a magnitude so that the most negative value fits.
  const uint64_t limit = negative ? uint64_t(-(min + 1)) + 1 : uint64_t(max);
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = uint64_t(c - '0');
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (!negative) return int64_t(value);
  return value == uint64_t(-(min + 1)) + 1 ? min : -int64_t(value);
}

}  // namespace

std::optional<uint64_t> TryHexToUInt64(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0 || value >> 60 != 0) return std::nullopt;
    value = value << 4 | uint64_t(d);
  }
  return value;
}

std::optional<int64_t> TryStrToInt64(std::string_view text) {
  if (!text.empty() && text[0] == '$') {
    const auto bits = TryHexToUInt64(text.substr(1));
    if (!bits) return std::nullopt;
    return static_cast<int64_t>(*bits);
  }
  return Decimal(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

std::optional<int32_t> TryStrToInt(std::string_view text) {
  if (!text.empty() && text[0] == '$') {
    const auto bits = TryHexToUInt64(text.substr(1));
    if (!bits || *bits > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(*bits));
  }
  const auto value =
      Decimal(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  if (!value) return std::nullopt;
  return static_cast<int32_t>(*value);
}

}  // namespace zarvo::setup
