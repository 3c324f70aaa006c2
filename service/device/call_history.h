// call_history.h - CallHistoryModel, the per-line records `LineCalls`, and
// the history file.
//
// The history is an ordered JSON object used as a list of pairs, oldest
// first: name = call ID, value = entry (Line, Number, StartDate, StartTime,
// EndDate, EndTime, Type). Adding always appends, even under a call ID that
// is already there; a lookup finds the first pair of a name and removing a
// call ID removes that first pair. Making room drops the oldest pair when
// the history holds exactly 200.
//
// The operations change the history in memory; `Save` writes the file
// (compact JSON + CR LF, replaced atomically) when something changed since
// the last successful write, so a failed write is retried by the next one.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/time/local_date_time.h"
#include "platform/whole_files.h"
#include "service/device/json_document.h"
#include "service/host/host_state.h"

namespace zarvo::service {

inline constexpr int kLineCallCount = 8;

inline constexpr char kHistoryTypeIn[] = "In";
inline constexpr char kHistoryTypeOut[] = "Out";
inline constexpr char kHistoryTypeMissed[] = "Missed";

// A lookup that must find something and did not, or an entry that cannot
// be read: the calling handler fails.
class CallHistoryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One line's current or last call.
struct TCallHistory {
  int32_t Line = 0;
  std::string ID;
  std::string Number;
  time::LocalDateTime Date{};  // the zero date-time when cleared

  // An ID of one character ("0") or none belongs to no call.
  bool HoldsCallID() const { return ID.size() > 1; }
  void Clear() { *this = TCallHistory{}; }
};

// `LineCalls`: one record per line 1..8 (index 0 is line 1).
using LineCallTable = std::array<TCallHistory, kLineCallCount>;

// What the history holds under a call ID (first pair of that name).
enum class HistoryLookup {
  kMissing,  // no pair of that name
  kEmpty,    // an empty entry `{}`
  kOpenIn,   // Type "In" with an empty EndDate
  kOther,    // complete, missed, or outgoing
};

class CallHistoryModel {
 public:
  // Operation 1: makes room and appends an open entry.
  void AddOpen(const std::string& id, int line, const std::string& number,
               const time::LocalDateTime& start, const char* type);
  // Operation 2: looks up `id` (CallHistoryError when missing), and unless
  // that entry is empty, moves it to the end completed with `end` and
  // `type`. `number`, when given, replaces the entry's Number.
  void Complete(const std::string& id, int line, const time::LocalDateTime& end, const char* type,
                const std::string* number = nullptr);
  // Operation 3: makes room and appends the missed entry of `record`.
  void AddMissedForRecord(const TCallHistory& record);
  // Operation 4 without the room: when the record's call is an open "In"
  // entry, it becomes the record's missed entry (moved to the end).
  void TurnOpenInIntoMissed(const TCallHistory& record);
  // Operation 5: makes room and appends a missed entry under `new_id`
  // starting and ending at `now`.
  void AddMissedReport(const std::string& new_id, int line, const std::string& number,
                       const time::LocalDateTime& now);

  HistoryLookup Lookup(const std::string& id) const;
  size_t Count() const { return FDoc.Doc().MemberCount(); }

  // Takes a document read from the file (an object). When it holds more
  // than 200 pairs, only the newest 200 are kept.
  void Assign(rapidjson::Document&& doc);
  const std::string& Text() const;

  // True after a change that `MarkSaved` has not acknowledged.
  bool Changed() const { return FChanged; }
  void MarkSaved() { FChanged = false; }

  size_t PoolSizeForTesting() const { return FDoc.PoolSize(); }

 private:
  void MakeRoom();
  void Append(const std::string& id, int line, const std::string& number,
              const std::string& start_date, const std::string& start_time,
              const std::string& end_date, const std::string& end_time, const char* type);
  // Appends a "Missed" entry that starts and ends at `moment`.
  void AppendMissed(const std::string& id, int line, const std::string& number,
                    const time::LocalDateTime& moment);
  void Edited();

  EditedDocument FDoc;
  bool FChanged = false;
  // The history changes far less often than it is published: its text is
  // written again only after a change.
  mutable std::string FText;
  mutable bool FTextCurrent = false;
};

// The history file at `CallHistoryFilePath`, or none.
class CallHistoryFile {
 public:
  explicit CallHistoryFile(platform::WholeFileWriter& writer) : FWriter(writer) {}

  // Reads the file at the monitor's start into `model`. A path that names
  // nothing yet gets an empty file; a file that is missing and cannot be
  // created, cannot be read, or holds something other than a JSON object
  // drops the path for this run (the history then lives in memory only and
  // the file is never written).
  void Load(const std::string& path, CallHistoryModel& model);

  // Writes `model` when it changed; false when the write failed (the change
  // stays marked for the next write). True without a path.
  bool Save(CallHistoryModel& model);

  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
  platform::WholeFileWriter& FWriter;
};

// The file's text as UTF-8: a byte-order mark selects UTF-8 or UTF-16,
// otherwise the bytes are in the system code page.
std::string DecodeHistoryFileText(std::string_view bytes);

}  // namespace zarvo::service
