// call_event.cpp - the twelve fixed pieces of a CallEvent and its values.
#include "service/device/call_event.h"

#include "common/json/compact_json.h"

namespace zarvo::service {
namespace {

constexpr char kPieceID[] = "{\"ID\" : \"";
constexpr char kPieceSerial[] = "\", \"Serial\" : \"";
constexpr char kPieceLine[] = "\", \"Line\" : \"";
constexpr char kPieceNumber[] = "\", \"Number\" : \"";
constexpr char kPieceStartDate[] = "\", \"StartDate\" : \"";
constexpr char kPieceStartTime[] = "\" , \"StartTime\" : \"";  // a space before the comma
constexpr char kPieceEndDate[] = "\", \"EndDate\" : \"";
constexpr char kPieceEndTime[] = "\", \"EndTime\" : \"";
constexpr char kPieceCode[] = "\", \"Code\" : \"";
constexpr char kPieceStatus[] = "\", \"Status\" : \"";
constexpr char kPieceType[] = "\", \"Type\" : \"";
constexpr char kPieceEnd[] = "\"}";

}  // namespace

std::string EscapeCallEventValue(std::string_view utf8) {
  return json::EscapeMinimal(utf8);
}

std::string ComposeCallEvent(const CallEvent& e) {
  std::string text;
  text.reserve(320);
  const auto piece = [&text](const char* fixed, const std::string& value) {
    text += fixed;
    text += EscapeCallEventValue(value);
  };
  piece(kPieceID, e.ID);
  piece(kPieceSerial, e.Serial);
  piece(kPieceLine, e.Line);
  piece(kPieceNumber, e.Number);
  piece(kPieceStartDate, e.StartDate);
  piece(kPieceStartTime, e.StartTime);
  piece(kPieceEndDate, e.EndDate);
  piece(kPieceEndTime, e.EndTime);
  piece(kPieceCode, e.Code);
  piece(kPieceStatus, e.Status);
  piece(kPieceType, e.Type);
  text += kPieceEnd;
  return text;
}

}  // namespace zarvo::service
