// text.h - small text rules shared by the service and the setup.
#pragma once

#include <string>
#include <string_view>

namespace zarvo::text {

// Removes every character up to and including U+0020 (blanks and control
// characters) from both ends.
std::string TrimControl(std::string_view s);

// Upper case with the casing rules of the process locale (set once at
// program start); characters without an upper-case form stay as they are.
std::string UpperCase(std::string_view utf8);

// ASCII-only case folding and comparison, for names compared "without
// regard to case" by the registry and the .reg model.
std::string AsciiLower(std::string_view s);
std::string AsciiUpper(std::string_view s);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreAsciiCase(std::string_view s, std::string_view prefix);

}  // namespace zarvo::text
