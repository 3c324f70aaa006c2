// call_history_fuzzer.cpp - libFuzzer target: the call history file.
//
// The input is a history file's bytes, read the way the monitor reads the
// file at start: decoded by its byte-order mark, trimmed and parsed. A text
// that is a JSON object becomes the history model; its text is read into a
// second model, which must hold every entry of the first, in order and
// unchanged, and give the same text again. The history operations then run
// on the loaded entries. A lost or changed entry aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/json/json_reader.h"
#include "common/text/text.h"
#include "service/device/call_history.h"

namespace {

using zarvo::service::CallHistoryModel;

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "call_history_fuzzer: %s\n", what);
  std::abort();
}

// The same JSON value, member by member in order. (RapidJSON's own
// comparison looks members up by name, so it calls an object with a
// repeated name different from itself.)
bool Same(const rapidjson::Value& a, const rapidjson::Value& b) {
  if (a.IsObject() != b.IsObject() || a.IsArray() != b.IsArray()) return false;
  if (a.IsObject()) {
    if (a.MemberCount() != b.MemberCount()) return false;
    for (auto x = a.MemberBegin(), y = b.MemberBegin(); x != a.MemberEnd(); ++x, ++y)
      if (x->name != y->name || !Same(x->value, y->value)) return false;
    return true;
  }
  if (a.IsArray()) {
    if (a.Size() != b.Size()) return false;
    for (rapidjson::SizeType i = 0; i < a.Size(); ++i)
      if (!Same(a[i], b[i])) return false;
    return true;
  }
  return a == b;
}

// The model read back from its own text.
void CheckRoundTrip(const CallHistoryModel& model) {
  rapidjson::Document again;
  Require(zarvo::json::ParseJson(again, model.Text()), "the history text does not parse");
  Require(again.IsObject(), "the history text is not an object");
  rapidjson::Document copy;
  copy.CopyFrom(again, copy.GetAllocator());
  CallHistoryModel reread;
  reread.Assign(std::move(again));
  Require(reread.Count() == model.Count(), "entries lost on the way through the text");
  // The text itself may differ once: a negative zero is written "-0",
  // which reads back as the integer 0 (an equal number). From then on
  // writing and reading give the same text.
  CallHistoryModel third;
  rapidjson::Document again_text;
  Require(zarvo::json::ParseJson(again_text, reread.Text()), "the history text does not parse");
  third.Assign(std::move(again_text));
  Require(third.Text() == reread.Text(), "the text changed on the way through the model");
  rapidjson::Document first;
  Require(zarvo::json::ParseJson(first, model.Text()), "the history text does not parse");
  auto a = first.MemberBegin();
  for (auto b = copy.MemberBegin(); b != copy.MemberEnd(); ++a, ++b)
    Require(a->name == b->name && Same(a->value, b->value), "an entry changed in the round trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = zarvo::text::TrimControl(zarvo::service::DecodeHistoryFileText(bytes));
  rapidjson::Document doc;
  if (!zarvo::json::ParseJson(doc, text) || !doc.IsObject()) return 0;

  // What the model must keep: the newest entries up to its capacity.
  rapidjson::Document expected;
  expected.CopyFrom(doc, expected.GetAllocator());
  const size_t total = expected.MemberCount();
  const size_t kept =
      total < zarvo::service::kCallHistoryCapacity ? total : zarvo::service::kCallHistoryCapacity;

  CallHistoryModel model;
  model.Assign(std::move(doc));
  Require(model.Count() == kept, "the model kept the wrong number of entries");
  rapidjson::Document read_back;
  Require(zarvo::json::ParseJson(read_back, model.Text()), "the history text does not parse");
  Require(read_back.IsObject() && read_back.MemberCount() == kept, "entries lost in the text");
  auto written = read_back.MemberBegin();
  for (auto it = expected.MemberBegin() + static_cast<ptrdiff_t>(total - kept);
       it != expected.MemberEnd(); ++it, ++written) {
    if (it->name == written->name && Same(it->value, written->value)) continue;
    std::fprintf(stderr, "expected %s, the model holds %s\n", it->name.GetString(),
                 written->name.GetString());
    Require(false, "an entry changed or moved between the file and the model");
  }
  CheckRoundTrip(model);

  // The operations on what was loaded: every call ID looked up, and the
  // first one completed, turned missed and added again.
  const zarvo::time::LocalDateTime now{2026, 12, 15, 10, 30, 0, 0};
  std::string first_id;
  if (read_back.MemberCount() > 0)
    first_id.assign(read_back.MemberBegin()->name.GetString(),
                    read_back.MemberBegin()->name.GetStringLength());
  for (auto it = read_back.MemberBegin(); it != read_back.MemberEnd(); ++it)
    model.Lookup(std::string(it->name.GetString(), it->name.GetStringLength()));
  try {
    model.Complete(first_id, 3, now, zarvo::service::kHistoryTypeIn);
  } catch (const zarvo::service::CallHistoryError&) {
    // An entry without the texts a completion needs fails the handler.
  }
  zarvo::service::TCallHistory record;
  record.Line = 2;
  record.ID = first_id;
  record.Number = "09120000000";
  record.Date = now;
  model.TurnOpenInIntoMissed(record);
  model.AddOpen(first_id, 1, "021", now, zarvo::service::kHistoryTypeOut);
  model.AddMissedReport("new-id", 8, "", now);
  Require(model.Count() <= zarvo::service::kCallHistoryCapacity, "the history grew past 200");
  CheckRoundTrip(model);
  return 0;
}
