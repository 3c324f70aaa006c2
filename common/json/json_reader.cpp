// json_reader.cpp - an iterative, depth-limited JSON parse into a DOM.
#include "common/json/json_reader.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace zarvo::json {
namespace {

using rapidjson::SizeType;

// Hands every event on to the document, and stops the parse once objects
// and arrays nest deeper than the limit.
class DepthLimit {
 public:
  DepthLimit(rapidjson::Document& doc, unsigned max_depth) : doc_(doc), max_depth_(max_depth) {}

  bool Null() { return doc_.Null(); }
  bool Bool(bool b) { return doc_.Bool(b); }
  bool Int(int i) { return doc_.Int(i); }
  bool Uint(unsigned u) { return doc_.Uint(u); }
  bool Int64(int64_t i) { return doc_.Int64(i); }
  bool Uint64(uint64_t u) { return doc_.Uint64(u); }
  bool Double(double d) { return doc_.Double(d); }
  bool RawNumber(const char* str, SizeType length, bool copy) {
    return doc_.RawNumber(str, length, copy);
  }
  bool String(const char* str, SizeType length, bool copy) {
    return doc_.String(str, length, copy);
  }
  bool Key(const char* str, SizeType length, bool copy) { return doc_.Key(str, length, copy); }
  bool StartObject() { return Enter() && doc_.StartObject(); }
  bool EndObject(SizeType count) {
    --depth_;
    return doc_.EndObject(count);
  }
  bool StartArray() { return Enter() && doc_.StartArray(); }
  bool EndArray(SizeType count) {
    --depth_;
    return doc_.EndArray(count);
  }

 private:
  bool Enter() { return ++depth_ <= max_depth_; }

  rapidjson::Document& doc_;
  const unsigned max_depth_;
  unsigned depth_ = 0;
};

}  // namespace

bool ParseJson(rapidjson::Document& doc, std::string_view text, unsigned max_depth) {
  constexpr unsigned kFlags =
      rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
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
