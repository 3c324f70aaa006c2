// status_model.h - StatusModel, the live picture of the service, the device
// and its lines.
//
// An ordered JSON object: "Service", "Device", then "Line1"... A line is
// never edited in place: its member is erased and a new one appended under
// the same name, so the line that changed last is the last member of the
// published text. Line entries are handled as `LineEntry` values; the
// document is only the stored and published form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/device/json_document.h"

namespace zarvo::service {

// Codes of a line entry.
inline constexpr int kCodeTemplate = -1;
inline constexpr int kCodeInaccessible = 0;
inline constexpr int kCodeHangUp = 1;
inline constexpr int kCodeDisconnect = 2;
inline constexpr int kCodeIdle = 3;
inline constexpr int kCodeDial = 4;  // also status digit 4, "Idle"
inline constexpr int kCodeRing = 6;
inline constexpr int kCodeAnswer = 8;

inline constexpr char kStatusInaccessible[] = "Inaccessible";
inline constexpr char kStatusHangUp[] = "Hang Up";
inline constexpr char kStatusDisconnect[] = "Disconnect";
inline constexpr char kStatusIdle[] = "Idle";
inline constexpr char kStatusDial[] = "Dial";
inline constexpr char kStatusRing[] = "Ring";
inline constexpr char kStatusAnswer[] = "Answer";
// The ID of an entry that belongs to no call.
inline constexpr char kNoCallID[] = "0";

// One line entry. `empty` stands for the empty object `{}`; the template
// carries its date as a number (a day serial).
struct LineEntry {
  bool empty = false;
  int code = 0;
  std::string status;
  std::string id;
  std::string number;
  std::string date;                   // locale date-time text
  std::optional<double> date_serial;  // instead of `date`, in the template
  int sent = 1;
  bool sent_before_date = false;  // the line-connect entry's order

  static LineEntry Empty() {
    LineEntry e;
    e.empty = true;
    return e;
  }
};

struct ServiceEntry {
  std::string ip;
  int32_t port = 0;
};

struct DeviceEntry {
  bool connected = false;
  int line_count = 0;
  std::string serial;
  std::string firmware;
  std::string model = " ";
};

class StatusModel {
 public:
  // An empty object `{}`.
  StatusModel() = default;

  // Replaces the whole document: the Service entry, the Device entry, then
  // `lines` as "Line1", "Line2", ... in that order.
  void Rebuild(const ServiceEntry& service, const DeviceEntry& device,
               const std::vector<LineEntry>& lines);

  // The first "LineN" member as an entry; nullopt when there is none. An
  // entry whose members cannot be read throws std::runtime_error.
  std::optional<LineEntry> FindLine(int line) const;
  // Erases the first "LineN" member and appends `entry` under that name;
  // nothing happens when there was no such member.
  void ReplaceLine(int line, const LineEntry& entry);

  // The compact JSON text.
  std::string Text() const;
  size_t PoolSizeForTesting() const { return FDoc.PoolSize(); }

 private:
  EditedDocument FDoc;
};

std::string LineName(int line);

}  // namespace zarvo::service
