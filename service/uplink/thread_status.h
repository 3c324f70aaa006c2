// thread_status.h - `TThreadStatus`, the periodic status upload.
//
// Pushes the published status text to the status API every
// `StatusInterval` seconds (at least one) until it is asked to stop. When a
// status login is configured it first logs in and uploads only after the
// login API has answered 200; after a GET login the login credentials
// travel with every upload. The thread owns its login client, upload client
// and authenticator, so a stopping thread shares nothing with its
// successor.
#pragma once

#include <string>

#include "service/uplink/uplink_thread.h"

namespace zarvo::service {

// `TThreadStatus` - the periodic status upload thread.
class TThreadStatus : public UplinkThread {
 public:
  // `BaseURL` is `StatusBaseURL` as stored, `Username` the device serial.
  TThreadStatus(UplinkContext context, std::string BaseURL, std::string Username);

 protected:
  void Execute() override;

 private:
  void LogLoginAnswer(int status);

  const std::string Login_Username;
  const std::string Status_BaseURL;
};

}  // namespace zarvo::service
