// call_event.cpp - the members of line and device events, the twelve fixed
// pieces of a CallEvent and its values.
#include "service/device/call_event.h"

#include "common/json/compact_json.h"

namespace zarvo::service {
namespace {

// Each piece closes the previous value's quotation mark and opens the next key's, so with ID "7"
// and an empty Serial the text starts {"ID" : "7", "Serial" : "", and kPieceEnd closes the last
// value and the object.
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

// Serial and the four date and time members stay empty; SetStart and SetEnd fill the times.
CallEvent LineEvent(const char* code, const char* status, const char* type, const std::string& id,
                    int line, const std::string& number) {
  CallEvent e;
  e.ID = id;
  e.Line = std::to_string(line);
  e.Number = number;
  e.Code = code;
  e.Status = status;
  e.Type = type;
  return e;
}

// Every other member stays empty and still appears, as "", in the composed text.
CallEvent DeviceEvent(const char* code, const char* status) {
  CallEvent e;
  e.Code = code;
  e.Status = status;
  return e;
}

// Date and time come from the same moment, so the pair always matches.
void SetStart(CallEvent& e, const time::LocalDateTime& t) {
  e.StartDate = time::EventDateText(t);
  e.StartTime = time::EventTimeText(t);
}

void SetEnd(CallEvent& e, const time::LocalDateTime& t) {
  e.EndDate = time::EventDateText(t);
  e.EndTime = time::EventTimeText(t);
}

std::string EscapeCallEventValue(std::string_view utf8) {
  return json::EscapeMinimal(utf8);
}

// Writes all eleven members in fixed order even when empty, escaping each value; 320 is only the
// starting capacity.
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
