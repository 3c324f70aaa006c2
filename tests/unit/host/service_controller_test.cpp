// service_controller_test.cpp - the service framework's state rules.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/service_framework.h"
#include "tests/unit/host/recording_reporter.h"

namespace zarvo::platform {
namespace {

using S = ServiceState;
using fakes::RecordingReporter;

// Records every hook call by name, then throws "boom" from the hook named in fail_on, so a failed
// call still appears in calls.
class ScriptedModule : public ServiceModule {
 public:
  std::vector<std::string> calls;
  std::string fail_on;
  void ServiceStart() override { Call("start"); }
  void ServiceStop() override { Call("stop"); }
  void ServicePause() override { Call("pause"); }
  void ServiceContinue() override { Call("continue"); }

 private:
  void Call(const std::string& what) {
    calls.push_back(what);
    if (what == fail_on) throw std::runtime_error("boom");
  }
};

// Interrogate calls no hook and only reports the current state again, hence Paused twice. Handle
// returns true while the service goes on and false once it has stopped.
TEST(ServiceController, NormalLifeReportsEveryStateInOrder) {
  ScriptedModule module;
  RecordingReporter recorder;
  ServiceController c(module, recorder);
  ASSERT_TRUE(c.Start());
  EXPECT_TRUE(c.Handle(ServiceControl::Pause));
  EXPECT_TRUE(c.Handle(ServiceControl::Interrogate));
  EXPECT_TRUE(c.Handle(ServiceControl::Continue));
  EXPECT_FALSE(c.Handle(ServiceControl::Stop));
  EXPECT_EQ(module.calls, (std::vector<std::string>{"start", "pause", "continue", "stop"}));
  EXPECT_EQ(recorder.states,
            (std::vector<S>{S::StartPending, S::Running, S::PausePending, S::Paused, S::Paused,
                            S::ContinuePending, S::Running, S::StopPending, S::Stopped}));
  EXPECT_TRUE(recorder.errors.empty());
}

// Shutdown reaches Stopped without ever calling ServiceStop.
TEST(ServiceController, ShutdownEndsWithoutTheStopHook) {
  ScriptedModule module;
  RecordingReporter recorder;
  ServiceController c(module, recorder);
  ASSERT_TRUE(c.Start());
  EXPECT_FALSE(c.Handle(ServiceControl::Shutdown));
  EXPECT_EQ(module.calls, (std::vector<std::string>{"start"}));
  EXPECT_EQ(c.State(), S::Stopped);
}

// One failure row: the hook that throws, the controls applied first, the control under test, the
// state expected after it, and the exact error text.
struct FailureCase {
  const char* hook;
  std::vector<ServiceControl> before;
  ServiceControl control;
  S state_after;
  const char* error;
};

class ControllerFailure : public ::testing::TestWithParam<FailureCase> {};

// A failing hook does not end the service: Handle still returns true, the state goes back to the
// one before the request, and a single "Service failed on <hook>: <message>" error is logged.
TEST_P(ControllerFailure, LogsTheRequestAndRestoresTheStateBefore) {
  const auto& f = GetParam();
  ScriptedModule module;
  RecordingReporter recorder;
  ServiceController c(module, recorder);
  ASSERT_TRUE(c.Start());
  // The results of the setup controls are not checked; only the failing request is.
  for (auto control : f.before) c.Handle(control);
  module.fail_on = f.hook;
  EXPECT_TRUE(c.Handle(f.control));
  EXPECT_EQ(c.State(), f.state_after);
  ASSERT_EQ(recorder.errors.size(), 1u);
  EXPECT_EQ(recorder.errors[0], f.error);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ControllerFailure,
    ::testing::Values(
        FailureCase{"stop", {}, ServiceControl::Stop, S::Running, "Service failed on stop: boom"},
        FailureCase{
            "pause", {}, ServiceControl::Pause, S::Running, "Service failed on pause: boom"},
        FailureCase{"continue",
                    {ServiceControl::Pause},
                    ServiceControl::Continue,
                    S::Paused,
                    "Service failed on continue: boom"}));

// A failing start hook makes Start return false and leaves the controller Stopped, with exactly
// one logged error.
TEST(ServiceController, FailedStartEndsStopped) {
  ScriptedModule module;
  module.fail_on = "start";
  RecordingReporter recorder;
  ServiceController c(module, recorder);
  EXPECT_FALSE(c.Start());
  EXPECT_EQ(c.State(), S::Stopped);
  EXPECT_EQ(recorder.errors, (std::vector<std::string>{"Service failed on start: boom"}));
}

}  // namespace
}  // namespace zarvo::platform
