// utf.h - conversions between UTF-8 (our internal text) and UTF-16/UTF-32.
//
// Invalid input never throws: a byte sequence that is not UTF-8, or a lone
// surrogate, becomes U+FFFD, so text from a device or a file can always be
// carried on.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::text {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
std::u32string Utf8ToUtf32(std::string_view utf8);
std::string Utf32ToUtf8(std::u32string_view utf32);
void AppendUtf8(std::string& out, char32_t code_point);

// UTF-16 in its Windows byte form: each code unit as two bytes, low byte
// first. AppendUtf16Le appends the bytes of `units` to `out`;
// Utf16LeUnits reads them back, ignoring an odd last byte.
void AppendUtf16Le(std::vector<uint8_t>& out, std::u16string_view units);
std::u16string Utf16LeUnits(std::span<const uint8_t> bytes);

}  // namespace zarvo::text
