// sim_device.cpp - queue and answers of the simulated device.
#include "devicesim/sim_device.h"

#include <cstdio>

namespace zarvo::devicesim {

bool SimDevice::Queue(SimEvent event) {
  std::lock_guard lock(FMutex);
  // At the limit the new event is refused, and the queue is left unchanged.
  if (FQueue.size() >= kQueueLimit) return false;
  FQueue.push_back(std::move(event));
  return true;
}

bool SimDevice::Connect(int16_t lines, const std::string& status_digits, const std::string& serial,
                        const std::string& firmware) {
  std::lock_guard lock(FMutex);
  // The limit is checked before any state changes, so a refused connect leaves the device as it
  // was.
  if (FQueue.size() >= kQueueLimit) return false;
  FConnected = true;
  FLines = lines;
  FStatusDigits = status_digits;
  FSerial = serial;
  FFirmware = firmware;
  // A script that has already answered a query is dropped, while one not yet read stays. So
  // "linestatus X" then a connect makes that connect's GetLineStatus answer X, and the next
  // connect drops it.
  FScriptedLineNumber.DropIfUsed();
  FScriptedLineStatus.DropIfUsed();
  SimEvent event;
  event.code = service::kDeviceConnect;
  event.line_count = lines;
  FQueue.push_back(std::move(event));
  return true;
}

bool SimDevice::Disconnect() {
  std::lock_guard lock(FMutex);
  if (FQueue.size() >= kQueueLimit) return false;
  // Serial keeps its last value after a disconnect, while Firmware and the two line texts switch
  // to their disconnected answers.
  FConnected = false;
  SimEvent event;
  event.code = service::kDeviceDisConnect;
  FQueue.push_back(std::move(event));
  return true;
}

void SimDevice::ScriptLineNumber(const std::string& text) {
  std::lock_guard lock(FMutex);
  FScriptedLineNumber.Set(text);
}

void SimDevice::ScriptLineStatus(const std::string& text) {
  std::lock_guard lock(FMutex);
  FScriptedLineStatus.Set(text);
}

size_t SimDevice::Pending() const {
  std::lock_guard lock(FMutex);
  return FQueue.size();
}

uint16_t SimDevice::NextEvent() {
  std::lock_guard lock(FMutex);
  // FCurrent is left as it was, so fetch calls still read the previous event.
  if (FQueue.empty()) return 0;
  FCurrent = std::move(FQueue.front());
  FQueue.pop_front();
  return FCurrent.code;
}

SimEvent SimDevice::Current() const {
  std::lock_guard lock(FMutex);
  // Returns a copy taken under the lock, so the caller never reads FCurrent while the control
  // thread changes the device.
  return FCurrent;
}

std::string SimDevice::Firmware() const {
  std::lock_guard lock(FMutex);
  return FConnected ? FFirmware : std::string();
}

std::string SimDevice::LineNumberText() const {
  std::lock_guard lock(FMutex);
  if (FScriptedLineNumber.text) {
    // Marking the script as used inside a const method is why the scripts are mutable; the lock
    // covers the change.
    FScriptedLineNumber.used = true;
    return *FScriptedLineNumber.text;
  }
  if (!FConnected) return "-1";
  // Three characters or more, the last one the line count.
  char text[16];
  // With 8 lines this gives "L08".
  std::snprintf(text, sizeof text, "L%02d", static_cast<int>(FLines));
  return text;
}

std::string SimDevice::Serial() const {
  std::lock_guard lock(FMutex);
  return FSerial;
}

std::string SimDevice::LineStatus() const {
  std::lock_guard lock(FMutex);
  if (FScriptedLineStatus.text) {
    FScriptedLineStatus.used = true;
    return *FScriptedLineStatus.text;
  }
  return FConnected ? FStatusDigits : std::string(kNotFound);
}

}  // namespace zarvo::devicesim
