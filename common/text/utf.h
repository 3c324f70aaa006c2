// utf.h - conversions between UTF-8 (our internal text) and UTF-16/UTF-32.
//
// Invalid input never throws: a byte sequence that is not UTF-8, or a lone
// surrogate, becomes U+FFFD, so text from a device or a file can always be
// carried on.
#pragma once

#include <string>
#include <string_view>

namespace zarvo::text {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
std::u32string Utf8ToUtf32(std::string_view utf8);
std::string Utf32ToUtf8(std::u32string_view utf32);
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace zarvo::text
