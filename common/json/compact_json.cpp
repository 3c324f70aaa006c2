// compact_json.cpp - a RapidJSON handler that writes the compact form.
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

class CompactHandler {
 public:
  explicit CompactHandler(std::string& out) : out_(out) {}

  bool Null() { return Scalar("null"); }
  bool Bool(bool b) { return Scalar(b ? "true" : "false"); }
  bool Int(int i) { return Scalar(std::to_string(i)); }
  bool Uint(unsigned u) { return Scalar(std::to_string(u)); }
  bool Int64(int64_t i) { return Scalar(std::to_string(i)); }
  bool Uint64(uint64_t u) { return Scalar(std::to_string(u)); }
  bool Double(double d) {
    Prefix();
    AppendDouble(out_, d);
    return true;
  }
  bool RawNumber(const char* str, rapidjson::SizeType length, bool) {
    return Scalar(std::string(str, length));
  }
  bool String(const char* str, rapidjson::SizeType length, bool) {
    Prefix();
    AppendQuoted(out_, std::string_view(str, length));
    return true;
  }
  bool StartObject() {
    Prefix();
    out_ += '{';
    first_.push_back(true);
    return true;
  }
  bool Key(const char* str, rapidjson::SizeType length, bool copy) {
    String(str, length, copy);
    out_ += ':';
    after_key_ = true;
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    out_ += '}';
    first_.pop_back();
    return true;
  }
  bool StartArray() {
    Prefix();
    out_ += '[';
    first_.push_back(true);
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    out_ += ']';
    first_.pop_back();
    return true;
  }

 private:
  // Writes the separator a new element needs: none after a key, a comma
  // between siblings.
  void Prefix() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (!first_.empty()) {
      if (!first_.back()) out_ += ',';
      first_.back() = false;
    }
  }
  bool Scalar(const std::string& text) {
    Prefix();
    out_ += text;
    return true;
  }

  std::string& out_;
  std::vector<bool> first_;
  bool after_key_ = false;
};

}  // namespace

std::string WriteCompact(const rapidjson::Value& value) {
  std::string out;
  CompactHandler handler(out);
  value.Accept(handler);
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
