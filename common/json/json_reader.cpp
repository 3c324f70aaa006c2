// json_reader.cpp - an iterative, depth-limited JSON parse into a DOM.
#include "common/json/json_reader.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace zarvo::json {
namespace {

using rapidjson::SizeType;

// Hands every event on to the document, and stops the parse once objects
// and arrays nest deeper than the limit.
class DepthLimit {
 public:
  DepthLimit(rapidjson::Document& doc, unsigned max_depth) : FDoc(doc), FMaxDepth(max_depth) {}

  bool Null() { return FDoc.Null(); }
  bool Bool(bool b) { return FDoc.Bool(b); }
  bool Int(int i) { return FDoc.Int(i); }
  bool Uint(unsigned u) { return FDoc.Uint(u); }
  bool Int64(int64_t i) { return FDoc.Int64(i); }
  bool Uint64(uint64_t u) { return FDoc.Uint64(u); }
  bool Double(double d) { return FDoc.Double(d); }
  // The reader hands every number over as its text (see ParseJson).
  bool RawNumber(const char* str, SizeType length, bool) { return Number(str, str + length); }
  bool String(const char* str, SizeType length, bool copy) {
    return FDoc.String(str, length, copy);
  }
  bool Key(const char* str, SizeType length, bool copy) { return FDoc.Key(str, length, copy); }
  bool StartObject() { return Enter() && FDoc.StartObject(); }
  bool EndObject(SizeType count) {
    --FDepth;
    return FDoc.EndObject(count);
  }
  bool StartArray() { return Enter() && FDoc.StartArray(); }
  bool EndArray(SizeType count) {
    --FDepth;
    return FDoc.EndArray(count);
  }

 private:
  bool Enter() { return ++FDepth <= FMaxDepth; }

  // The types the reader gives a number itself: integers as the smallest
  // of int, unsigned, int64 and uint64 that holds them, every other number
  // as the nearest double.
  bool Number(const char* first, const char* last) {
    const std::string_view text(first, static_cast<size_t>(last - first));
    if (text.find_first_of(".eE") == std::string_view::npos) {
      if (text.front() == '-') {
        int64_t value = 0;
        if (std::from_chars(first, last, value).ec == std::errc{})
          return value >= INT32_MIN ? FDoc.Int(static_cast<int>(value)) : FDoc.Int64(value);
      } else {
        uint64_t value = 0;
        if (std::from_chars(first, last, value).ec == std::errc{})
          return value <= UINT32_MAX ? FDoc.Uint(static_cast<unsigned>(value)) : FDoc.Uint64(value);
      }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range) {
      // Past a double's range: too small reads as zero, as the reader's
      // own reading has it; too large fails the parse (where that reading
      // would give infinity, which no JSON text can hold).
      rapidjson::Document alone;
      alone.Parse(first, text.size());
      if (alone.HasParseError() || !alone.IsNumber() || !std::isfinite(alone.GetDouble()))
        return false;
      value = alone.GetDouble();
    } else if (error != std::errc{} || end != last) {
      return false;
    }
    return FDoc.Double(value);
  }

  rapidjson::Document& FDoc;
  const unsigned FMaxDepth;
  unsigned FDepth = 0;
};

}  // namespace

bool ParseJson(rapidjson::Document& doc, std::string_view text, unsigned max_depth) {
  // Numbers as text, read by the handler: the reader's fast reading of a
  // long number can miss the nearest double (so a value written back and
  // read again would drift), and its full-precision reading gets a zero
  // with a large exponent wrong.
  constexpr unsigned kFlags = rapidjson::kParseIterativeFlag |
                              rapidjson::kParseValidateEncodingFlag |
                              rapidjson::kParseNumbersAsStringsFlag;
  rapidjson::MemoryStream bytes(text.data(), text.size());
  rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(bytes);
  bool parsed = false;
  // The document builds the values from the events; on a failure it drops
  // what it had built and keeps its old content.
  auto generate = [&](rapidjson::Document& target) {
    DepthLimit handler(target, max_depth);
    rapidjson::Reader reader;
    parsed = !reader.Parse<kFlags>(input, handler).IsError();
    return parsed;
  };
  rapidjson::Document result;
  result.Populate(generate);
  if (!parsed) return false;
  doc.Swap(result);
  return true;
}

}  // namespace zarvo::json
