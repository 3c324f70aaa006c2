// number_text.cpp - decimal and "$" hexadecimal integers from text.
#include "setup/regfile/number_text.h"

#include <charconv>

namespace zarvo::setup {
namespace {

// The whole of `text` as one number in `base`; nothing for an empty text,
// a stray character or a value outside T.
template <typename T>
std::optional<T> Whole(std::string_view text, int base) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Decimal digits with a sign; from_chars knows '-' but not '+'.
template <typename T>
std::optional<T> Decimal(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  return Whole<T>(text, 10);
}

}  // namespace

std::optional<uint64_t> TryHexToUInt64(std::string_view digits) {
  return Whole<uint64_t>(digits, 16);
}

std::optional<int64_t> TryStrToInt64(std::string_view text) {
  if (text.starts_with('$')) {
    const auto bits = TryHexToUInt64(text.substr(1));
    if (!bits) return std::nullopt;
    return static_cast<int64_t>(*bits);
  }
  return Decimal<int64_t>(text);
}

std::optional<int32_t> TryStrToInt(std::string_view text) {
  if (text.starts_with('$')) {
    const auto bits = TryHexToUInt64(text.substr(1));
    if (!bits || *bits > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(*bits));
  }
  return Decimal<int32_t>(text);
}

}  // namespace zarvo::setup
