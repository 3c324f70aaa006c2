// compact_json_test.cpp - the compact JSON text form and the JSON reader.
#include "common/json/compact_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/json/json_reader.h"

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
  EXPECT_EQ(WriteCompact(Parse(R"([[1,[2,[]]],{"k":{"l":[{}]},"m":-3},"x"])")),
            R"([[1,[2,[]]],{"k":{"l":[{}]},"m":-3},"x"])");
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

// A history file of this shape once ended the service on a stack overflow,
// first in the reader and, with less depth, in the writer.
std::string Nested(size_t depth) {
  return "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

TEST(CompactJson, WritesAnyDepthWithoutRecursion) {
  constexpr size_t kDepth = 300000;
  rapidjson::Document d(rapidjson::kArrayType);
  rapidjson::Value* inner = &d;
  for (size_t i = 1; i < kDepth; ++i) {
    inner->PushBack(rapidjson::Value(rapidjson::kArrayType), d.GetAllocator());
    inner = &(*inner)[0];
  }
  EXPECT_EQ(WriteCompact(d), std::string(kDepth, '[') + std::string(kDepth, ']'));
}

// A number read, written and read again is the same number: a history
// entry must not change each time its file is written back.
TEST(JsonReader, NumbersReadBackFromTheirOwnTextUnchanged) {
  for (const char* number :
       {"1000000000000000000000000000000", "0.1", "-0.5", "1e300", "123456789.123456789",
        "2.2250738585072014e-308", "1.7976931348623157e308", "18446744073709551616"}) {
    SCOPED_TRACE(number);
    rapidjson::Document first, again;
    ASSERT_TRUE(ParseJson(first, std::string("[") + number + "]"));
    const std::string text = WriteCompact(first);
    ASSERT_TRUE(ParseJson(again, text));
    EXPECT_EQ(again[0].GetDouble(), first[0].GetDouble()) << text;
    EXPECT_EQ(WriteCompact(again), text);
    // And the reading is the nearest double, as the standard library's.
    EXPECT_EQ(first[0].GetDouble(), std::strtod(number, nullptr));
  }
}

TEST(JsonReader, NumbersKeepTheirTypesAndTheEdgesOfTheRange) {
  rapidjson::Document doc;
  ASSERT_TRUE(ParseJson(doc,
                        "[0,-0,-1,2147483647,2147483648,4294967296,-2147483649,"
                        "18446744073709551615,-9223372036854775808,0.5,-0.0,"
                        "0.000e300,-0.000e300,1e-400]"));
  EXPECT_TRUE(doc[0].IsInt() && doc[0].IsUint());
  EXPECT_TRUE(doc[1].IsInt());
  EXPECT_EQ(doc[2].GetInt(), -1);
  EXPECT_TRUE(doc[3].IsInt());
  EXPECT_TRUE(doc[4].IsUint() && !doc[4].IsInt());
  EXPECT_TRUE(doc[5].IsUint64() && !doc[5].IsUint());
  EXPECT_TRUE(doc[6].IsInt64() && !doc[6].IsInt());
  EXPECT_EQ(doc[7].GetUint64(), UINT64_MAX);
  EXPECT_EQ(doc[8].GetInt64(), INT64_MIN);
  EXPECT_TRUE(doc[9].IsDouble());
  EXPECT_TRUE(doc[10].IsDouble() && std::signbit(doc[10].GetDouble()));
  // Zero whatever its exponent, and too small to hold is zero.
  for (rapidjson::SizeType i = 11; i < 14; ++i) EXPECT_EQ(doc[i].GetDouble(), 0.0) << i;
  EXPECT_EQ(WriteCompact(doc),
            "[0,0,-1,2147483647,2147483648,4294967296,-2147483649,18446744073709551615,"
            "-9223372036854775808,0.5,-0,0,-0,0]");
  // Too large to hold fails the whole text, which is kept as it was,
  // whether the size is in the exponent or in the digits.
  for (const char* text : {"[1e400]", "[1000000000000000000000000000e300]",
                           "[-17976931348623159077293051907890247336179769789423065727343008115"
                           "77326758055009631327084773224075360211201138798713933576587897688144"
                           "16622492847430639474124377767893424865485276302219601246094119453082"
                           "95208500576883815068234246288147391311054082723716335051068458629823"
                           "99472459384797163048353563296242241372160]"}) {
    EXPECT_FALSE(ParseJson(doc, text)) << text;
    EXPECT_EQ(doc.Size(), 14u);
  }
}

TEST(JsonReader, ReadsWithinTheDepthLimitAndRefusesEverythingElse) {
  struct Case {
    std::string name;
    std::string text;
    bool read;
  } cases[] = {
      {"history", R"({"ID":{"Line":1,"Type":"In"}})", true},
      {"at the limit", Nested(kMaxJsonDepth - 1), true},
      {"one past the limit", Nested(kMaxJsonDepth), false},
      {"objects past the limit",
       std::string(kMaxJsonDepth + 1, '[') + "{}" + std::string(kMaxJsonDepth + 1, ']'), false},
      {"far past the limit", Nested(300000), false},
      {"unclosed far past the limit", "{\"a\":" + std::string(300000, '['), false},
      {"not json", "not json", false},
      {"trailing text", "{} x", false},
      {"invalid UTF-8", "{\"a\":\"\xFF\"}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rapidjson::Document doc;
    doc.SetObject();
    doc.AddMember("old", 1, doc.GetAllocator());
    EXPECT_EQ(ParseJson(doc, c.text), c.read);
    if (c.read) {
      EXPECT_EQ(WriteCompact(doc), c.text);
    } else {
      EXPECT_EQ(WriteCompact(doc), R"({"old":1})");  // left as it was
    }
  }
}

}  // namespace
}  // namespace zarvo::json
