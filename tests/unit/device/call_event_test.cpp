// call_event_test.cpp - the CallEvent text, its escaping, and the caller
// number rule.
#include "service/device/call_event.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "service/device/device_monitor.h"

namespace zarvo::service {
namespace {

TEST(CallEventText, IsTheTwelvePiecesInOrder) {
  CallEvent e{"A-1",        "SER",      "3",  "0912",    "15/12/2026", "10:30:00",
              "15/12/2026", "10:31:00", "10", "CallEnd", "In"};
  // Members come in a fixed order with a space around each colon; the space before the comma after
  // StartDate is part of the expected text and must be kept.
  EXPECT_EQ(ComposeCallEvent(e),
            R"({"ID" : "A-1", "Serial" : "SER", "Line" : "3", "Number" : "0912", )"
            R"("StartDate" : "15/12/2026" , "StartTime" : "10:30:00", "EndDate" : "15/12/2026", )"
            R"("EndTime" : "10:31:00", "Code" : "10", "Status" : "CallEnd", "Type" : "In"})");
  // With every member empty, each key still appears, holding an empty string.
  EXPECT_EQ(
      ComposeCallEvent(CallEvent{}),
      R"({"ID" : "", "Serial" : "", "Line" : "", "Number" : "", "StartDate" : "" , )"
      R"("StartTime" : "", "EndDate" : "", "EndTime" : "", "Code" : "", "Status" : "", "Type" : ""})");
}

TEST(CallEventParts, FillTheMembersOfLineAndDeviceEvents) {
  const time::LocalDateTime start{2026, 12, 15, 10, 30, 0, 0};
  const time::LocalDateTime end{2026, 12, 16, 9, 5, 7, 0};
  // LineEvent fills code, status, type, ID, number and the line, written as the text "3"; SetStart
  // and SetEnd split each moment into a date text and a time text.
  CallEvent line = LineEvent(kEventCodeCallEnd, kEventCallEnd, kTypeIn, "A-1", 3, "0912");
  SetStart(line, start);
  // An end on a later day than the start is written as given.
  SetEnd(line, end);
  line.Serial = "SER";
  EXPECT_EQ(ComposeCallEvent(line),
            R"({"ID" : "A-1", "Serial" : "SER", "Line" : "3", "Number" : "0912", )"
            R"("StartDate" : "15/12/2026" , "StartTime" : "10:30:00", "EndDate" : "16/12/2026", )"
            R"("EndTime" : "09:05:07", "Code" : "10", "Status" : "CallEnd", "Type" : "In"})");

  // DeviceEvent sets only code and status; with no SetEnd the end members stay empty, as do ID,
  // Line, Number and Type.
  CallEvent device = DeviceEvent(kEventCodeDeviceConnect, kEventDeviceConnect);
  SetStart(device, start);
  EXPECT_EQ(ComposeCallEvent(device),
            R"({"ID" : "", "Serial" : "", "Line" : "", "Number" : "", )"
            R"("StartDate" : "15/12/2026" , "StartTime" : "10:30:00", "EndDate" : "", )"
            R"("EndTime" : "", "Code" : "13", "Status" : "DeviceConnect", "Type" : ""})");
}

TEST(CallEventText, EscapesOnlyWhatJsonNeeds) {
  const struct {
    std::string value;
    std::string escaped;
  } cases[] = {
      {"plain 0912/34", "plain 0912/34"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"back\\slash", "back\\\\slash"},
      {"a\nb\tc\rd\be\ff", "a\\nb\\tc\\rd\\be\\ff"},
      {std::string("\x01\x1F", 2), "\\u0001\\u001F"},
      {std::string("nul\0end", 7), "nul\\u0000end"},
      {"\xD9\xA1\xD9\xA2 caf\xC3\xA9 \x7F", "\xD9\xA1\xD9\xA2 caf\xC3\xA9 \x7F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Only quote, backslash and controls below 0x20 are escaped; slash, 0x7F and non-ASCII UTF-8
    // pass unchanged, unlike the compact JSON writer.
    EXPECT_EQ(EscapeCallEventValue(c.value), c.escaped);
    CallEvent e;
    e.Number = c.value;
    e.Serial = c.value;
    rapidjson::Document doc;
    const std::string text = ComposeCallEvent(e);
    // Parsing with an explicit length lets the embedded NUL case through, and the value read back
    // must equal the input byte for byte.
    doc.Parse(text.c_str(), text.size());
    ASSERT_FALSE(doc.HasParseError()) << text;
    EXPECT_EQ(std::string(doc["Number"].GetString(), doc["Number"].GetStringLength()), c.value);
  }
}

TEST(CallerIDNumber, ReadsWholeUnsignedIntegersOnly) {
  const struct {
    const char* delivered;
    const char* kept;
  } cases[] = {
      {"09121234567", "9121234567"},
      {"+989121234567", "989121234567"},
      {"+0098912", "98912"},
      {"000", "0"},
      {"$1F", "31"},
      {"0x1f", "31"},
      {"0XFF", "255"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "18446744073709551616"},  // too big: stays
      {"0912-123", "0912-123"},
      {"0912 123", "0912 123"},
      {"12a", "12a"},
      {"-12", "-12"},
      {"+", "+"},
      {"$", "$"},
      {"0x", "0x"},
      {"+$1F", "+$1F"},
      // No second sign, prefix or blank after the one allowed prefix.
      {"++12", "++12"},
      {"+-12", "+-12"},
      {"$+1F", "$+1F"},
      {"$-1F", "$-1F"},
      {"$0x1F", "$0x1F"},
      {"0x-1", "0x-1"},
      {"+0x1F", "+0x1F"},
      {" 12", " 12"},
      {"+ 12", "+ 12"},
      {"12 ", "12 "},
      {"", ""},
      {"Private", "Private"},
  };
  // An optional single + then decimal digits, or $ or 0x/0X then hex digits, is rewritten in
  // decimal without leading zeros, e.g. $1F is 1*16+15 = 31; anything else, including values above
  // UINT64_MAX, empty text and blanks, comes back unchanged.
  for (const auto& c : cases) EXPECT_EQ(CallerIDNumberText(c.delivered), c.kept) << c.delivered;
}

}  // namespace
}  // namespace zarvo::service
