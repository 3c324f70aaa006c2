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

// `TThreadEvent` - the upload thread of one call event.
class TThreadEvent : public UplinkThread {
 public:
  TThreadEvent(UplinkContext context, std::string event_text, const CallLogSettings& settings);

 protected:
  void Execute() override;

 private:
  const std::string FEventText;
  const std::string FBaseUrl;
  const std::string FResource;
  const int32_t FTimeoutSeconds;
};

}  // namespace zarvo::service
