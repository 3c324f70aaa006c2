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
  DepthLimit(rapidjson::Document& doc, unsigned max_depth) : FDoc(doc), FMaxDepth(max_depth) {}

  bool Null() { return FDoc.Null(); }
  bool Bool(bool b) { return FDoc.Bool(b); }
  bool Int(int i) { return FDoc.Int(i); }
  bool Uint(unsigned u) { return FDoc.Uint(u); }
  bool Int64(int64_t i) { return FDoc.Int64(i); }
  bool Uint64(uint64_t u) { return FDoc.Uint64(u); }
  bool Double(double d) { return FDoc.Double(d); }
  bool RawNumber(const char* str, SizeType length, bool copy) {
    return FDoc.RawNumber(str, length, copy);
  }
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

  rapidjson::Document& FDoc;
  const unsigned FMaxDepth;
  unsigned FDepth = 0;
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
