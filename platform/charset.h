// charset.h - the system's 8-bit character set (Windows: the ANSI code
// page; Linux: the character set of the process locale).
#pragma once

#include <string>
#include <string_view>

namespace zarvo::platform {

// Characters the set lacks become its default character ("?").
std::string Utf8ToSystemCodePage(std::string_view utf8);
std::string SystemCodePageToUtf8(std::string_view bytes);

}  // namespace zarvo::platform
