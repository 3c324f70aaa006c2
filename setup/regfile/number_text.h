// number_text.h - integers typed as text, read the way the setup's edit boxes expect.
//
// Decimal with an optional sign, or hexadecimal after "$" (which may wrap
// into the negative range, as a hexadecimal bit pattern does). No blanks,
// no other prefixes; anything else is no number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zarvo::setup {

std::optional<int64_t> TryStrToInt64(std::string_view text);
std::optional<int32_t> TryStrToInt(std::string_view text);
// Hexadecimal digits only (at least one), at most 64 bits.
std::optional<uint64_t> TryHexToUInt64(std::string_view digits);

}  // namespace zarvo::setup
