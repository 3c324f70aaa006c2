// thread_event.h - `TThreadEvent`, the upload of one call event.
//
// One thread per CallEvent: it copies the event text and the call-log
// settings when it is constructed, on the device monitor's thread, sends
// one POST to the call-log API and ends. Nothing is retried and nobody
// learns the outcome; an event whose POST fails is lost.
#pragma once

#include <string>

#include "service/uplink/uplink.h"
#include "service/uplink/uplink_thread.h"

namespace zarvo::service {

class TThreadEvent : public UplinkThread {
 public:
  TThreadEvent(UplinkContext context, std::string event_text, const CallLogSettings& settings);

 protected:
  void Execute() override;

 private:
  const std::string event_text_;
  const std::string base_url_;
  const std::string resource_;
  const int32_t timeout_seconds_;
};

}  // namespace zarvo::service
