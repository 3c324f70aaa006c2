// sim_device.h - the simulated caller-ID device: its state and event queue.
//
// The control channel and the demo scenario put events in; the library's
// entry points take them out. GetNewAnswer takes the oldest event off the
// queue and announces its code; the fetch call that follows reads that
// event's line and text. The device queries (firmware, line count, serial,
// line status) answer from the last `connect`, or with texts a test has
// scripted. All of it is guarded by one lock: the control channel runs on
// its own thread, the entry points on the service's device monitor thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "service/device/device_entry_points.h"  // the event codes

namespace zarvo::devicesim {

struct SimEvent {
  uint16_t code = 0;
  int16_t line = 0;
  std::string text;        // caller's number or digits (UTF-8)
  int16_t line_count = 0;  // for a device connect
};

class SimDevice {
 public:
  static constexpr size_t kQueueLimit = 10000;
  static constexpr char kVersionText[] = "DllZarvoCaller simulated device 1.0";
  static constexpr char kNotFound[] = "Not Found";

  // Control side. Queue returns false when the queue is full.
  bool Queue(SimEvent event);
  // A device with `lines` lines plugged in: its answers are set, scripted
  // answers that have answered a query are dropped (one not yet asked for
  // is kept for this connect), and the connect event is queued.
  bool Connect(int16_t lines, const std::string& status_digits, const std::string& serial,
               const std::string& firmware);
  bool Disconnect();
  // From now on Get_Line_NO (GetLineStatus) answers `text`, until a
  // Connect that comes after it has answered: a script sent before a
  // connect thus answers that connect's queries.
  void ScriptLineNumber(const std::string& text);
  void ScriptLineStatus(const std::string& text);
  size_t Pending() const;

  // Entry-point side.
  // Takes the oldest event off the queue; its code, or 0 when none.
  uint16_t NextEvent();
  // The event GetNewAnswer announced last (an empty one before any).
  SimEvent Current() const;
  std::string Firmware() const;
  std::string LineNumberText() const;
  std::string Serial() const;
  std::string LineStatus() const;

 private:
  mutable std::mutex FMutex;
  std::deque<SimEvent> FQueue;
  SimEvent FCurrent;
  bool FConnected = false;
  int16_t FLines = 0;
  std::string FStatusDigits;
  std::string FSerial;
  std::string FFirmware;
  // A scripted answer, and whether a query has been answered with it.
  struct Script {
    std::optional<std::string> text;
    bool used = false;
    void Set(const std::string& answer) {
      text = answer;
      used = false;
    }
    void DropIfUsed() {
      if (used) text.reset();
    }
  };
  mutable Script FScriptedLineNumber;
  mutable Script FScriptedLineStatus;
};

}  // namespace zarvo::devicesim
