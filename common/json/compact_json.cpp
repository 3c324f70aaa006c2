// compact_json.cpp - the writer of the compact form.
#include "common/json/compact_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/text/utf.h"

namespace zarvo::json {
namespace {

void AppendHex4(std::string& out, unsigned unit) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04X", unit & 0xFFFF);
  out += buf;
}

// Escapes one string's characters. The compact form also escapes "/" and
// everything from U+0080 up; the minimal form only what JSON requires.
void AppendEscaped(std::string& out, std::string_view utf8, bool compact) {
  for (char32_t cp : text::Utf8ToUtf32(utf8)) {
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (cp == '/' && compact) {
          out += "\\/";
        } else if (cp < 0x20 || (compact && cp >= 0x80 && cp < 0x10000)) {
          AppendHex4(out, cp);
        } else if (compact && cp >= 0x10000) {
          const char32_t v = cp - 0x10000;
          AppendHex4(out, 0xD800 + (v >> 10));
          AppendHex4(out, 0xDC00 + (v & 0x3FF));
        } else {
          text::AppendUtf8(out, cp);
        }
    }
  }
}

void AppendQuoted(std::string& out, std::string_view utf8) {
  out += '"';
  AppendEscaped(out, utf8, /*compact=*/true);
  out += '"';
}

void AppendDouble(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";  // JSON has no form for these
    return;
  }
  char buf[64];
  auto result = std::to_chars(buf, buf + sizeof buf, d);
  std::string_view text(buf, static_cast<size_t>(result.ptr - buf));
  // to_chars picks the shortest form; for whole numbers that may be
  // exponent notation ("1e+20"), which is still a valid JSON number.
  out += text;
}

// Writes one scalar, or opens an object or array and returns true so the
// caller walks its children.
bool OpenValue(std::string& out, const rapidjson::Value& value) {
  switch (value.GetType()) {
    case rapidjson::kNullType: out += "null"; return false;
    case rapidjson::kFalseType: out += "false"; return false;
    case rapidjson::kTrueType: out += "true"; return false;
    case rapidjson::kObjectType: out += '{'; return true;
    case rapidjson::kArrayType: out += '['; return true;
    case rapidjson::kStringType:
      AppendQuoted(out, std::string_view(value.GetString(), value.GetStringLength()));
      return false;
    case rapidjson::kNumberType:
      if (value.IsDouble())
        AppendDouble(out, value.GetDouble());
      else if (value.IsInt64())
        out += std::to_string(value.GetInt64());
      else
        out += std::to_string(value.GetUint64());
      return false;
  }
  return false;
}

}  // namespace

std::string WriteCompact(const rapidjson::Value& value) {
  // Walked with a stack of its own rather than by recursion: no document,
  // however deeply nested, can exhaust the thread's stack.
  struct Open {
    const rapidjson::Value* container;
    rapidjson::SizeType next;
  };
  std::string out;
  std::vector<Open> open;
  if (OpenValue(out, value)) open.push_back({&value, 0});
  while (!open.empty()) {
    const rapidjson::Value& container = *open.back().container;
    const rapidjson::SizeType index = open.back().next++;
    const rapidjson::Value* child = nullptr;
    if (container.IsObject()) {
      if (index == container.MemberCount()) {
        out += '}';
        open.pop_back();
        continue;
      }
      const auto& member = container.MemberBegin()[index];
      if (index > 0) out += ',';
      AppendQuoted(out, std::string_view(member.name.GetString(), member.name.GetStringLength()));
      out += ':';
      child = &member.value;
    } else {
      if (index == container.Size()) {
        out += ']';
        open.pop_back();
        continue;
      }
      if (index > 0) out += ',';
      child = &container[index];
    }
    if (OpenValue(out, *child)) open.push_back({child, 0});
  }
  return out;
}

std::string EscapeMinimal(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  AppendEscaped(out, utf8, /*compact=*/false);
  return out;
}

std::string QuoteCompact(std::string_view utf8) {
  std::string out;
  AppendQuoted(out, utf8);
  return out;
}

}  // namespace zarvo::json
