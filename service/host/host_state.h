// host_state.h - the process-wide state the service's threads share.
//
// `ModelLock` guards the two published texts and `LocalIPAddress`; every
// reader holds it only while it copies a text. The flags and the port are
// single atomic values.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace zarvo::service {

inline constexpr char kInitializingText[] = "initializing.";

// The most calls the history keeps; the history upload's entry limit counts
// from it.
inline constexpr size_t kCallHistoryCapacity = 200;

struct HostState {
  // Read once at service creation, before any other thread exists.
  std::string CallHistoryFilePath;

  std::mutex ModelLock;
  std::string StatusText;       // guarded by ModelLock
  std::string CallHistoryText;  // guarded by ModelLock
  std::string LocalIPAddress;   // guarded by ModelLock

  std::atomic<int32_t> ServicePort{0};
  std::atomic<bool> ServiceStopping{false};
  std::atomic<bool> DllAccessOK{false};

  std::string CopyStatusText() {
    std::lock_guard lock(ModelLock);
    return StatusText;
  }
  std::string CopyCallHistoryText() {
    std::lock_guard lock(ModelLock);
    return CallHistoryText;
  }
  std::string CopyLocalIPAddress() {
    std::lock_guard lock(ModelLock);
    return LocalIPAddress;
  }
  void Publish(std::string status_text, std::string call_history_text) {
    std::lock_guard lock(ModelLock);
    StatusText = std::move(status_text);
    CallHistoryText = std::move(call_history_text);
  }
};

}  // namespace zarvo::service
