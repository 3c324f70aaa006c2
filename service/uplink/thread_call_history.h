// thread_call_history.h - `TThreadCallHistory`, the periodic call-history
// upload.
//
// The twin of the status upload: the same login gate (without trace
// lines), but the URL settings are used exactly as stored, the body is the
// published history less its oldest entries when `CallHistoryCount` asks
// for fewer, and an interval below 1 means a single upload.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "service/uplink/uplink_thread.h"

namespace zarvo::service {

// The body of one upload: the history object with its first
// 200 - `count` members left out when it has more than that many.
// nullopt when `history_text` is not a JSON object.
std::optional<std::string> LimitCallHistory(const std::string& history_text, int32_t count);

// `TThreadCallHistory` - the periodic call-history upload thread.
class TThreadCallHistory : public UplinkThread {
 public:
  // `BaseURL` is `CallHistoryBaseURL` as stored, `Username` the device
  // serial.
  TThreadCallHistory(UplinkContext context, std::string BaseURL, std::string Username);

 protected:
  void Execute() override;

 private:
  const std::string Login_Username;
  const std::string CallHistory_BaseURL;
};

}  // namespace zarvo::service
