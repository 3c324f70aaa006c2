// call_history.cpp - the history operations and the history file.
#include "service/device/call_history.h"

#include "common/json/compact_json.h"
#include "common/json/json_reader.h"
#include "common/text/text.h"
#include "common/text/utf.h"
#include "platform/charset.h"
#include "platform/whole_files.h"

namespace zarvo::service {
namespace {

using rapidjson::Value;

// The member names of one history entry; the entry itself is stored under the call ID as its key.
constexpr char kLine[] = "Line";
constexpr char kNumber[] = "Number";
constexpr char kStartDate[] = "StartDate";
constexpr char kStartTime[] = "StartTime";
constexpr char kEndDate[] = "EndDate";
constexpr char kEndTime[] = "EndTime";
constexpr char kType[] = "Type";

constexpr char kLineEnd[] = "\r\n";

// Wraps the ID's bytes without copying, for lookups and comparisons only; `id` must outlive the
// Value.
Value NameRef(const std::string& id) {
  return Value(rapidjson::StringRef(id.data(), static_cast<rapidjson::SizeType>(id.size())));
}

// Reads a required string member and throws CallHistoryError naming it when it is missing or not a
// string.
std::string TextOf(const Value& entry, const char* name) {
  auto it = entry.FindMember(name);
  if (it == entry.MemberEnd() || !it->value.IsString())
    throw CallHistoryError(std::string("history entry without ") + name);
  return std::string(it->value.GetString(), it->value.GetStringLength());
}

// The lenient counterpart: a missing or non-string member answers false instead of throwing.
bool TextEquals(const Value& entry, const char* name, std::string_view expected) {
  auto it = entry.FindMember(name);
  return it != entry.MemberEnd() && it->value.IsString() &&
         std::string_view(it->value.GetString(), it->value.GetStringLength()) == expected;
}

}  // namespace

// Marks the model unsaved for Save, drops the cached Text and tells FDoc of the edit; each edit
// below calls it.
void CallHistoryModel::Edited() {
  FChanged = true;
  FTextCurrent = false;
  FDoc.Edited();
}

// Members keep insertion order, so the first is the oldest; it is dropped only when the count
// equals kCallHistoryCapacity, just before an append.
void CallHistoryModel::MakeRoom() {
  rapidjson::Document& doc = FDoc.Doc();
  if (doc.MemberCount() != kCallHistoryCapacity) return;
  doc.EraseMember(doc.MemberBegin());
  Edited();
}

void CallHistoryModel::Append(const std::string& id, int line, const std::string& number,
                              const std::string& start_date, const std::string& start_time,
                              const std::string& end_date, const std::string& end_time,
                              const char* type) {
  // Strings are copied into the document's allocator, so the arguments need not outlive the call.
  auto& a = FDoc.Allocator();
  const auto text = [&a](const std::string& s) {
    return Value(s.data(), static_cast<rapidjson::SizeType>(s.size()), a);
  };
  Value entry(rapidjson::kObjectType);
  entry.AddMember(kLine, Value(line), a);
  entry.AddMember(kNumber, text(number), a);
  entry.AddMember(kStartDate, text(start_date), a);
  entry.AddMember(kStartTime, text(start_time), a);
  entry.AddMember(kEndDate, text(end_date), a);
  entry.AddMember(kEndTime, text(end_time), a);
  entry.AddMember(kType, Value(type, a), a);
  // AddMember checks no existing name, so callers erase an older entry with the same ID before
  // appending; the new entry is always the newest member.
  FDoc.Doc().AddMember(text(id), entry, a);
  Edited();
}

void CallHistoryModel::AddOpen(const std::string& id, int line, const std::string& number,
                               const time::LocalDateTime& start, const char* type) {
  MakeRoom();
  // Empty end date and time mark the call as still open, which Lookup reads as kOpenIn for
  // incoming calls.
  Append(id, line, number, time::EventDateText(start), time::EventTimeText(start), "", "", type);
}

void CallHistoryModel::Complete(const std::string& id, int line, const time::LocalDateTime& end,
                                const char* type, const std::string* number) {
  rapidjson::Document& doc = FDoc.Doc();
  // Completing replaces one pair by another; when the call is the oldest
  // pair, making room first would drop the very entry to complete.
  const bool oldest_is_this_call = doc.MemberCount() > 0 && doc.MemberBegin()->name == NameRef(id);
  if (!oldest_is_this_call) MakeRoom();
  auto it = doc.FindMember(NameRef(id));
  if (it == doc.MemberEnd()) throw CallHistoryError("no history entry for " + id);
  if (!it->value.IsObject()) throw CallHistoryError("history entry is not an object");
  // An entry with no members is left as it is.
  if (it->value.MemberCount() == 0) return;
  // A null `number` keeps the stored number; the start is kept, end and type are replaced, and the
  // entry moves to the newest position.
  const std::string kept_number = number ? *number : TextOf(it->value, kNumber);
  const std::string start_date = TextOf(it->value, kStartDate);
  const std::string start_time = TextOf(it->value, kStartTime);
  doc.EraseMember(it);
  Append(id, line, kept_number, start_date, start_time, time::EventDateText(end),
         time::EventTimeText(end), type);
}

void CallHistoryModel::AppendMissed(const std::string& id, int line, const std::string& number,
                                    const time::LocalDateTime& moment) {
  const std::string date = time::EventDateText(moment);
  const std::string time = time::EventTimeText(moment);
  // Start and end both take the texts of `moment`; no room is made here, the callers do that.
  Append(id, line, number, date, time, date, time, kHistoryTypeMissed);
}

void CallHistoryModel::AddMissedForRecord(const TCallHistory& record) {
  MakeRoom();
  AppendMissed(record.ID, record.Line, record.Number, record.Date);
}

void CallHistoryModel::TurnOpenInIntoMissed(const TCallHistory& record) {
  // Only an open incoming entry is replaced; erasing before appending keeps the count, so no room
  // is made.
  if (Lookup(record.ID) != HistoryLookup::kOpenIn) return;
  rapidjson::Document& doc = FDoc.Doc();
  doc.EraseMember(doc.FindMember(NameRef(record.ID)));
  AppendMissed(record.ID, record.Line, record.Number, record.Date);
}

void CallHistoryModel::AddMissedReport(const std::string& new_id, int line,
                                       const std::string& number, const time::LocalDateTime& now) {
  MakeRoom();
  AppendMissed(new_id, line, number, now);
}

HistoryLookup CallHistoryModel::Lookup(const std::string& id) const {
  const rapidjson::Document& doc = FDoc.Doc();
  auto it = doc.FindMember(NameRef(id));
  if (it == doc.MemberEnd()) return HistoryLookup::kMissing;
  if (!it->value.IsObject()) return HistoryLookup::kOther;
  if (it->value.MemberCount() == 0) return HistoryLookup::kEmpty;
  // Open incoming means Type equals kHistoryTypeIn and EndDate is present and empty; a missing
  // member counts as no match.
  if (TextEquals(it->value, kType, kHistoryTypeIn) && TextEquals(it->value, kEndDate, ""))
    return HistoryLookup::kOpenIn;
  return HistoryLookup::kOther;
}

void CallHistoryModel::Assign(rapidjson::Document&& doc) {
  // With capacity N and N + 3 loaded entries, the three oldest are erased.
  if (doc.MemberCount() > kCallHistoryCapacity) {
    const auto surplus = doc.MemberCount() - kCallHistoryCapacity;
    doc.EraseMember(doc.MemberBegin(), doc.MemberBegin() + surplus);
  }
  FDoc.Replace(std::move(doc));
  FDoc.Edited();
  // Loaded content counts as saved, so Save writes nothing until the next edit.
  FChanged = false;
  FTextCurrent = false;
}

const std::string& CallHistoryModel::Text() const {
  // Serialises lazily; the cached text stays valid until Edited or Assign clears FTextCurrent.
  if (!FTextCurrent) {
    FText = json::WriteCompact(FDoc.Doc());
    FTextCurrent = true;
  }
  return FText;
}

std::string DecodeHistoryFileText(std::string_view bytes) {
  const auto starts = [bytes](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
  // UTF-8 with its mark loses the three mark bytes and the rest is rebuilt through UTF-32.
  if (starts("\xEF\xBB\xBF")) return text::Utf32ToUtf8(text::Utf8ToUtf32(bytes.substr(3)));
  const bool le = starts("\xFF\xFE");
  if (le || starts("\xFE\xFF")) {
    std::u16string units;
    // Bytes go in pairs after the two-byte mark and an odd last byte is dropped; little-endian FF
    // FE 41 00 gives the unit 0x0041.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto b0 = static_cast<unsigned char>(bytes[i]);
      const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
      units += static_cast<char16_t>(le ? (b0 | (b1 << 8)) : ((b0 << 8) | b1));
    }
    return text::Utf16ToUtf8(units);
  }
  return platform::SystemCodePageToUtf8(bytes);
}

void CallHistoryFile::Load(const std::string& path, CallHistoryModel& model) {
  // Clearing the path first means every early return leaves Save nothing to write to.
  FPath.clear();
  if (path.empty()) return;
  switch (platform::CreateEmptyFileIfMissing(path)) {
    case platform::CreateOutcome::kCreated:
      FPath = path;  // persistent from the first call on
      return;
    case platform::CreateOutcome::kFailed: return;
    case platform::CreateOutcome::kAlreadyThere: break;
  }
  const auto bytes = platform::ReadWholeFile(path);
  if (!bytes) return;
  const std::string text = text::TrimControl(DecodeHistoryFileText(*bytes));
  // A file that is empty once control characters are trimmed leaves the model as it is but still
  // becomes the save path.
  if (!text.empty()) {
    rapidjson::Document doc;
    // Anything but an object (a text nested past any history included)
    // stays untouched on disk: no path this run.
    if (!json::ParseJson(doc, text) || !doc.IsObject()) return;
    model.Assign(std::move(doc));
  }
  FPath = path;
}

bool CallHistoryFile::Save(CallHistoryModel& model) {
  // No path or no change is success with nothing written.
  if (FPath.empty() || !model.Changed()) return true;
  if (!FWriter.Replace(FPath, model.Text() + kLineEnd)) return false;
  // Only a successful replace clears the change flag, so after a failure the next Save tries
  // again.
  model.MarkSaved();
  return true;
}

}  // namespace zarvo::service
