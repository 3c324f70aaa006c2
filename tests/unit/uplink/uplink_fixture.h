// uplink_fixture.h - what the upload thread tests share: a service state,
// settings in memory, a trace file in a temporary root, a fake clock and
// real HTTP clients, plus the runner that starts the threads and releases
// them on the test's main queue.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/sync/main_thread_queue.h"
#include "common/sync/worker_thread.h"
#include "platform/http_client.h"
#include "platform/registry.h"
#include "service/host/diagnostic_log.h"
#include "service/host/host_state.h"
#include "service/host/settings_readers.h"
#include "service/uplink/uplink_thread.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/memory_registry.h"
#include "tests/fakes/recording_http_server.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::service {

using namespace std::chrono_literals;
using fakes::RecordedRequest;
using fakes::RecordingHttpServer;
using fakes::ScriptedReply;
using platform::MakeDWordValue;
using platform::MakeStringValue;

class UplinkTest : public ::testing::Test {
 protected:
  UplinkTest() { FLog.OpenAtCreation(FLogPath); }

  void TearDown() override {
    TerminateStarted();
    EXPECT_TRUE(FThreads.WaitAllReleased(20s)) << "an upload thread did not end";
  }

  UplinkContext Context() { return UplinkContext{FState, FLog, FSettings, *FClock, FHttp}; }

  void Set(const std::string& name, const platform::RegValue& value) {
    FRegistry.Set(kSettingsKeyPath, name, value);
  }
  void SetText(const std::string& name, const std::string& value) {
    Set(name, MakeStringValue(value));
  }
  void SetInteger(const std::string& name, int32_t value) {
    Set(name, MakeDWordValue(static_cast<uint32_t>(value)));
  }

  // Starts `thread` and keeps an eye on it for the tear-down.
  template <typename T>
  std::weak_ptr<T> Start(std::shared_ptr<T> thread) {
    FStarted.push_back(thread);
    std::weak_ptr<T> watch = thread;
    FThreads.Start(std::move(thread));
    return watch;
  }
  // Runs the main queue until every started thread has been released.
  bool AllReleased(std::chrono::milliseconds limit = 10s) {
    return FThreads.WaitAllReleased(limit);
  }
  // Asks every started thread that still runs to end.
  void TerminateStarted() {
    for (auto& thread : FStarted)
      if (auto alive = thread.lock()) alive->Terminate();
  }
  // Asks every thread to end and waits until they have.
  void StopAll() {
    TerminateStarted();
    ASSERT_TRUE(AllReleased());
  }
  std::string LogText() const { return fakes::TempRoot::ReadFile(FLogPath); }
  // The waits the threads made, in milliseconds.
  std::vector<int64_t> SleepCounts() const {
    std::vector<int64_t> out;
    for (auto d : FClock->Sleeps()) out.push_back(d.count());
    return out;
  }

  fakes::TempRoot FRoot;
  std::string FLogPath = FRoot.WriteFile("var/log/CallerIDLog.txt", "");
  std::shared_ptr<fakes::FakeClock> FClock = std::make_shared<fakes::FakeClock>();
  DiagnosticLog FLog{FClock};
  fakes::MemoryRegistry FRegistry;
  SettingsReaders FSettings{FRegistry, FLog};
  HostState FState;
  std::shared_ptr<platform::HttpClientFactory> FHttp = platform::SystemHttpClientFactory();
  sync::MainThreadQueue FQueue;
  sync::ThreadRunner FThreads{FQueue};
  std::vector<std::weak_ptr<sync::WorkerThread>> FStarted;
};

}  // namespace zarvo::service
