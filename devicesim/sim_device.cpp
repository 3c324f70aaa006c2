// sim_device.cpp - queue and answers of the simulated device.
#include "devicesim/sim_device.h"

#include <cstdio>

namespace zarvo::devicesim {

bool SimDevice::Queue(SimEvent event) {
  std::lock_guard lock(mutex_);
  if (queue_.size() >= kQueueLimit) return false;
  queue_.push_back(std::move(event));
  return true;
}

bool SimDevice::Connect(int16_t lines, const std::string& status_digits, const std::string& serial,
                        const std::string& firmware) {
  std::lock_guard lock(mutex_);
  if (queue_.size() >= kQueueLimit) return false;
  connected_ = true;
  lines_ = lines;
  status_digits_ = status_digits;
  serial_ = serial;
  firmware_ = firmware;
  scripted_line_number_.DropIfUsed();
  scripted_line_status_.DropIfUsed();
  SimEvent event;
  event.code = service::kDeviceConnect;
  event.line_count = lines;
  queue_.push_back(std::move(event));
  return true;
}

bool SimDevice::Disconnect() {
  std::lock_guard lock(mutex_);
  if (queue_.size() >= kQueueLimit) return false;
  connected_ = false;
  SimEvent event;
  event.code = service::kDeviceDisConnect;
  queue_.push_back(std::move(event));
  return true;
}

void SimDevice::ScriptLineNumber(const std::string& text) {
  std::lock_guard lock(mutex_);
  scripted_line_number_.Set(text);
}

void SimDevice::ScriptLineStatus(const std::string& text) {
  std::lock_guard lock(mutex_);
  scripted_line_status_.Set(text);
}

size_t SimDevice::Pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

uint16_t SimDevice::NextEvent() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return 0;
  current_ = std::move(queue_.front());
  queue_.pop_front();
  return current_.code;
}

SimEvent SimDevice::Current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

std::string SimDevice::Firmware() const {
  std::lock_guard lock(mutex_);
  return connected_ ? firmware_ : std::string();
}

std::string SimDevice::LineNumberText() const {
  std::lock_guard lock(mutex_);
  if (scripted_line_number_.text) {
    scripted_line_number_.used = true;
    return *scripted_line_number_.text;
  }
  if (!connected_) return "-1";
  // Three characters or more, the last one the line count.
  char text[16];
  std::snprintf(text, sizeof text, "L%02d", static_cast<int>(lines_));
  return text;
}

std::string SimDevice::Serial() const {
  std::lock_guard lock(mutex_);
  return serial_;
}

std::string SimDevice::LineStatus() const {
  std::lock_guard lock(mutex_);
  if (scripted_line_status_.text) {
    scripted_line_status_.used = true;
    return *scripted_line_status_.text;
  }
  return connected_ ? status_digits_ : std::string(kNotFound);
}

}  // namespace zarvo::devicesim
