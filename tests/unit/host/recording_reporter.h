// recording_reporter.h - a service reporter that keeps every state and
// error it is given, for the service framework and host tests.
#pragma once

#include <string>
#include <vector>

#include "platform/service_framework.h"

namespace zarvo::fakes {

class RecordingReporter : public platform::ServiceReporter {
 public:
  std::vector<platform::ServiceState> states;
  std::vector<std::string> errors;
  void ReportState(platform::ServiceState s) override { states.push_back(s); }
  void LogError(const std::string& text) override { errors.push_back(text); }
};

}  // namespace zarvo::fakes
