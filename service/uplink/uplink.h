// uplink.h - what the device monitor hands to the server uplink.
//
// The device monitor decides when something is sent; the uplink decides how
// (one thread per call event, one long-lived status and call-history upload
// thread). Everything here is called on the device monitor's thread.
#pragma once

#include <cstdint>
#include <string>

namespace zarvo::service {

// The call-log settings the device monitor reads at each device connection
// and every call-event upload copies.
struct CallLogSettings {
  std::string base_url;         // `CallLogBaseURL` exactly as stored
  std::string resource;         // `CallLogResource`, trimmed and upper case
  int32_t timeout_seconds = 5;  // `CallLogTimeout` within 1..60
};

class Uplink {
 public:
  virtual ~Uplink() = default;

  // One CallEvent text for the call-log API. Called only when the base URL
  // is not empty; the uplink copies what it needs before returning.
  virtual void SendCallEvent(const std::string& event_text, const CallLogSettings& settings) = 0;

  // At each device connection, with the base URL as read (possibly empty)
  // and the device serial. A running upload of an earlier connection is
  // asked to end; with an empty base URL none is started. A new upload
  // thread does not run its body before PublicationDone().
  virtual void StartStatusUpload(const std::string& base_url, const std::string& serial) = 0;
  virtual void StartCallHistoryUpload(const std::string& base_url, const std::string& serial) = 0;

  // Called after each publication of the status and history texts, so the
  // uploads a connection created begin with that pass's texts.
  virtual void PublicationDone() = 0;
};

}  // namespace zarvo::service
