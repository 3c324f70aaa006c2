// number_text_test.cpp - integers typed as text: signs, "$" hexadecimal, bounds, and no numbers.
#include "setup/regfile/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace zarvo::setup {
namespace {

// Marks a text that must read as no number.
constexpr auto kNone = std::nullopt;

// Both readers take an optional single sign with decimal digits, or "$" with hexadecimal digits
// and no sign, and refuse anything else, blanks included. Decimal text must fit the type, while
// "$" gives a bit pattern, so "$FFFFFFFF" is 4294967295 as int64 but -1 as int.
TEST(NumberTextTest, ReadsTheWholeTextOrNothing) {
  const struct {
    const char* text;
    std::optional<int64_t> as_int64;
    std::optional<int32_t> as_int;
  } cases[] = {
      {"0", 0, 0},
      {"-0", 0, 0},
      {"+17", 17, 17},
      {"-17", -17, -17},
      {"000123", 123, 123},
      {"2147483647", 2147483647, std::numeric_limits<int32_t>::max()},
      {"2147483648", 2147483648, kNone},
      {"-2147483648", -2147483648LL, std::numeric_limits<int32_t>::min()},
      {"-2147483649", -2147483649LL, kNone},
      {"9223372036854775807", std::numeric_limits<int64_t>::max(), kNone},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min(), kNone},
      {"9223372036854775808", kNone, kNone},
      {"$10", 16, 16},
      {"$ff", 255, 255},
      {"$FFFFFFFF", 0xFFFFFFFFLL, -1},  // a hexadecimal bit pattern wraps
      {"$100000000", 0x100000000LL, kNone},
      {"$FFFFFFFFFFFFFFFF", -1, kNone},
      {"$10000000000000000", kNone, kNone},
      {"", kNone, kNone},
      {"+", kNone, kNone},
      {"-", kNone, kNone},
      {"+-1", kNone, kNone},
      {"-+1", kNone, kNone},
      {"--1", kNone, kNone},
      {" 1", kNone, kNone},
      {"1 ", kNone, kNone},
      {"12a", kNone, kNone},
      {"0x10", kNone, kNone},
      {"$", kNone, kNone},
      {"$-1", kNone, kNone},
      {"$+1", kNone, kNone},
      {"+$1", kNone, kNone},
  };
  // Quoting the text keeps empty and blank-edged cases readable in a failure.
  for (const auto& c : cases) {
    EXPECT_EQ(TryStrToInt64(c.text), c.as_int64) << '"' << c.text << '"';
    EXPECT_EQ(TryStrToInt(c.text), c.as_int) << '"' << c.text << '"';
  }
}

// TryHexToUInt64 takes bare digits of either case, and leading zeros do not count, so twenty
// digits ending in 1 read as 1. A seventeenth significant digit, any sign or prefix, or no digits
// at all give nothing.
TEST(NumberTextTest, HexadecimalDigitsOnly) {
  const struct {
    const char* digits;
    std::optional<uint64_t> value;
  } cases[] = {
      {"0", 0},
      {"aBc", 0xABC},
      {"FFFFFFFFFFFFFFFF", std::numeric_limits<uint64_t>::max()},
      {"00000000000000000001", 1},
      {"10000000000000000", kNone},
      {"", kNone},
      {"-1", kNone},
      {"+1", kNone},
      {"0x1", kNone},
      {"g", kNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TryHexToUInt64(c.digits), c.value) << '"' << c.digits << '"';
}

}  // namespace
}  // namespace zarvo::setup
