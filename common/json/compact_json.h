// compact_json.h - the one JSON text form the system writes.
//
// No white space; members in their stored order; integers in decimal; a
// double in its shortest form, a whole one without a decimal point; strings
// with "\"", "\\" and "\/", the short escapes \b \t \n \f \r, and every other
// character below U+0020 or from U+0080 up as \u with four upper-case hex
// digits (surrogate pairs above U+FFFF). Used for both published texts, the
// history file and the login bodies.
#pragma once

#include <rapidjson/document.h>

#include <string>
#include <string_view>

namespace zarvo::json {

std::string WriteCompact(const rapidjson::Value& value);

// One string in the compact form, quotes included.
std::string QuoteCompact(std::string_view utf8);

// A string's characters (no quotes) with only the escapes JSON requires:
// quotation mark, reverse solidus and characters below U+0020; "/" and
// everything from U+0080 up stay as they are.
std::string EscapeMinimal(std::string_view utf8);

}  // namespace zarvo::json
