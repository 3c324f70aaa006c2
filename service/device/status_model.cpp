// status_model.cpp - building, reading and replacing StatusModel's entries.
#include "service/device/status_model.h"

#include <stdexcept>

#include "common/json/compact_json.h"

namespace zarvo::service {
namespace {

using rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

// Member names of the status document; the readers below look entries up by these same names, so a
// change here changes both what is written and what is read back.
constexpr char kService[] = "Service";
constexpr char kDevice[] = "Device";
constexpr char kCode[] = "Code";
constexpr char kDescription[] = "Description";
constexpr char kVersion[] = "Version";
constexpr char kIP[] = "IP";
constexpr char kPort[] = "Port";
constexpr char kLineCount[] = "LineCount";
constexpr char kSerial[] = "Serial";
constexpr char kFirmware[] = "Firmware";
constexpr char kIndex[] = "Index";
constexpr char kModel[] = "Model";
constexpr char kStatus[] = "Status";
constexpr char kID[] = "ID";
constexpr char kNumber[] = "Number";
constexpr char kDate[] = "Date";
constexpr char kSent[] = "Sent";

constexpr char kServiceOK[] = "OK";
constexpr char kConnected[] = "Connected";
constexpr char kDisConnected[] = "DisConnected";

// The explicit length keeps any embedded null characters, and passing the allocator makes the
// document keep its own copy of the text.
Value TextValue(const std::string& s, Allocator& a) {
  return Value(s.data(), static_cast<rapidjson::SizeType>(s.size()), a);
}

void Add(Value& object, const char* name, Value value, Allocator& a) {
  object.AddMember(Value(name, a), value, a);
}

// Code and Version are always 1 and Description is always "OK"; only the IP and port come from
// `s`.
Value ServiceValue(const ServiceEntry& s, Allocator& a) {
  Value v(rapidjson::kObjectType);
  Add(v, kCode, Value(1), a);
  Add(v, kDescription, Value(kServiceOK, a), a);
  Add(v, kVersion, Value(1), a);
  Add(v, kIP, TextValue(s.ip, a), a);
  Add(v, kPort, Value(s.port), a);
  return v;
}

// A disconnected device reports line count 0 and empty serial and firmware whatever `d` holds,
// while Model is written in both states and Index is always 0.
Value DeviceValue(const DeviceEntry& d, Allocator& a) {
  Value v(rapidjson::kObjectType);
  Add(v, kCode, Value(d.connected ? 1 : 0), a);
  Add(v, kDescription, Value(d.connected ? kConnected : kDisConnected, a), a);
  Add(v, kLineCount, Value(d.connected ? d.line_count : 0), a);
  Add(v, kSerial, TextValue(d.connected ? d.serial : std::string(), a), a);
  Add(v, kFirmware, TextValue(d.connected ? d.firmware : std::string(), a), a);
  Add(v, kIndex, Value(0), a);
  Add(v, kModel, TextValue(d.model, a), a);
  return v;
}

// An empty entry becomes `{}`, which `FindLine` reads back as the empty entry. The date is written
// as a number when a serial is set and as text otherwise. Because members keep their insertion
// order, `sent_before_date` decides whether Sent appears before or after Date in the published
// text.
Value LineValue(const LineEntry& e, Allocator& a) {
  Value v(rapidjson::kObjectType);
  if (e.empty) return v;
  Add(v, kCode, Value(e.code), a);
  Add(v, kStatus, TextValue(e.status, a), a);
  Add(v, kID, TextValue(e.id, a), a);
  Add(v, kNumber, TextValue(e.number, a), a);
  Value date = e.date_serial ? Value(*e.date_serial) : TextValue(e.date, a);
  if (e.sent_before_date) {
    Add(v, kSent, Value(e.sent), a);
    Add(v, kDate, std::move(date), a);
  } else {
    Add(v, kDate, std::move(date), a);
    Add(v, kSent, Value(e.sent), a);
  }
  return v;
}

// `FindMember` returns the first member with this name, and a missing member throws, which makes
// the whole read fail.
const Value& Member(const Value& object, const char* name) {
  auto it = object.FindMember(name);
  if (it == object.MemberEnd()) throw std::runtime_error(std::string("no member ") + name);
  return it->value;
}

// Only a value stored as an int passes; a fractional number such as 1.5 throws.
int IntMember(const Value& object, const char* name) {
  const Value& v = Member(object, name);
  if (!v.IsInt()) throw std::runtime_error(std::string("not an integer: ") + name);
  return v.GetInt();
}

std::string TextMember(const Value& object, const char* name) {
  const Value& v = Member(object, name);
  if (!v.IsString()) throw std::runtime_error(std::string("not a text: ") + name);
  return std::string(v.GetString(), v.GetStringLength());
}

}  // namespace

std::string LineName(int line) {
  return "Line" + std::to_string(line);
}

// The new content is built in a separate document and then swapped in, which also resets the pool
// limit. Lines are named from their index plus one, so `lines[0]` becomes "Line1".
void StatusModel::Rebuild(const ServiceEntry& service, const DeviceEntry& device,
                          const std::vector<LineEntry>& lines) {
  rapidjson::Document doc;
  doc.SetObject();
  Allocator& a = doc.GetAllocator();
  Add(doc, kService, ServiceValue(service, a), a);
  Add(doc, kDevice, DeviceValue(device, a), a);
  for (size_t i = 0; i < lines.size(); ++i)
    doc.AddMember(TextValue(LineName(static_cast<int>(i) + 1), a), LineValue(lines[i], a), a);
  FDoc.Replace(std::move(doc));
}

// Returns nullopt when the line is absent, and throws when the entry exists but is malformed.
std::optional<LineEntry> StatusModel::FindLine(int line) const {
  const std::string name = LineName(line);
  auto it = FDoc.Doc().FindMember(name.c_str());
  if (it == FDoc.Doc().MemberEnd()) return std::nullopt;
  const Value& v = it->value;
  if (!v.IsObject()) throw std::runtime_error("line entry is not an object");
  if (v.MemberCount() == 0) return LineEntry::Empty();
  LineEntry e;
  e.code = IntMember(v, kCode);
  e.status = TextMember(v, kStatus);
  e.id = TextMember(v, kID);
  e.number = TextMember(v, kNumber);
  const Value& date = Member(v, kDate);
  if (date.IsString())
    e.date.assign(date.GetString(), date.GetStringLength());
  else if (date.IsNumber())
    e.date_serial = date.GetDouble();
  else
    throw std::runtime_error("line entry date is neither text nor number");
  e.sent = IntMember(v, kSent);
  return e;
}

// A line that is not present is left alone. Erasing and re-adding moves the line to the end of the
// document: for Service, Device, Line1, Line2, replacing Line1 gives Service, Device, Line2,
// Line1. The final `Edited()` call may move the document into a fresh pool.
void StatusModel::ReplaceLine(int line, const LineEntry& entry) {
  rapidjson::Document& doc = FDoc.Doc();
  const std::string name = LineName(line);
  auto it = doc.FindMember(name.c_str());
  if (it == doc.MemberEnd()) return;
  doc.EraseMember(it);
  Allocator& a = FDoc.Allocator();
  doc.AddMember(TextValue(name, a), LineValue(entry, a), a);
  FDoc.Edited();
}

std::string StatusModel::Text() const {
  return json::WriteCompact(FDoc.Doc());
}

}  // namespace zarvo::service
