// json_reader.h - the one way the system reads a JSON text.
//
// Every JSON text the programs read (the history file, the published
// history) goes through here: the parse is iterative, so no input can
// exhaust the stack, and a text nested deeper than any document this system
// keeps is refused like any other text that is not the expected document.
#pragma once

#include <rapidjson/document.h>

#include <string_view>

namespace zarvo::json {

// Far deeper than anything the system writes: StatusModel and the call
// history have two levels.
inline constexpr unsigned kMaxJsonDepth = 64;

// Parses `text` (UTF-8, validated) into `doc`. False when the text is not
// JSON or nests objects and arrays more than `max_depth` levels; `doc` is
// then left as it was.
bool ParseJson(rapidjson::Document& doc, std::string_view text, unsigned max_depth = kMaxJsonDepth);

}  // namespace zarvo::json
