// compact_json_test.cpp - the compact JSON text form.
#include "common/json/compact_json.h"

#include <gtest/gtest.h>

namespace zarvo::json {
namespace {

rapidjson::Document Parse(const char* text) {
  rapidjson::Document d;
  d.Parse<rapidjson::kParseValidateEncodingFlag>(text);
  EXPECT_FALSE(d.HasParseError()) << text;
  return d;
}

TEST(CompactJson, EscapesAsTheSystemWritesThem) {
  struct Case {
    const char* in;  // a JSON string literal's content, as parsed
    const char* out;
  } cases[] = {
      {R"("a/b")", R"("a\/b")"},
      {R"("q\"b\\")", R"("q\"b\\")"},
      {R"("\b\t\n\f\r")", R"("\b\t\n\f\r")"},
      {R"("\u0001\u001f")", R"("\u0001\u001F")"},
      {R"("\u007f")", "\"\x7f\""},
      {R"("é")", R"("\u00E9")"},
      {R"("ی")", R"("\u06CC")"},
      {R"("😀")", R"("\uD83D\uDE00")"},
      {R"("12/05/2026 10:00:00")", R"("12\/05\/2026 10:00:00")"},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteCompact(Parse(c.in)), c.out) << c.in;
}

TEST(CompactJson, NumbersAndStructure) {
  EXPECT_EQ(WriteCompact(Parse(R"( { "a" : 1 , "b" : [ -2 , true , null , {} , [] ] } )")),
            R"({"a":1,"b":[-2,true,null,{},[]]})");
  rapidjson::Document d(rapidjson::kObjectType);
  d.AddMember("serial", 46000.0, d.GetAllocator());  // a day serial held as a double
  d.AddMember("half", 0.5, d.GetAllocator());
  d.AddMember("big", int64_t{4294967296}, d.GetAllocator());
  EXPECT_EQ(WriteCompact(d), R"({"serial":46000,"half":0.5,"big":4294967296})");
}

TEST(CompactJson, KeepsMemberOrderAndDuplicateNames) {
  EXPECT_EQ(WriteCompact(Parse(R"({"z":1,"a":2,"z":3})")), R"({"z":1,"a":2,"z":3})");
}

TEST(CompactJson, QuotesASingleString) {
  EXPECT_EQ(QuoteCompact("pa\"ss/é"), R"("pa\"ss\/\u00E9")");
}

}  // namespace
}  // namespace zarvo::json
