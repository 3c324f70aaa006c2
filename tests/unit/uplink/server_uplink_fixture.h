// server_uplink_fixture.h - `ServerUplink` with the real service module as
// its host, the module never started (no device monitor is asked for).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "service/host/caller_id_service.h"
#include "service/uplink/server_uplink.h"
#include "tests/fakes/fake_adapters.h"
#include "tests/fakes/service_module_fixture.h"
#include "tests/unit/uplink/uplink_fixture.h"

namespace zarvo::service {

inline constexpr char kSerial[] = "SER123";

// The module is never started here: no device monitor is asked for.
class NoDeviceThreads : public DeviceThreadFactory {
 public:
  std::shared_ptr<sync::WorkerThread> CreateDeviceThread(DeviceMonitorHost&) override {
    ADD_FAILURE() << "no device monitor expected";
    return nullptr;
  }
};

class ServerUplinkTest : public UplinkTest {
 protected:
  ServerUplinkTest() {
    // A file of its own: the fixture's log holds log_path_ open, and on
    // Windows a second writer is refused.
    module_ = std::make_unique<TCallerID_Service>(
        fakes::FakeModuleDependencies(module_state_, registry_, clock_, adapters_, threads_,
                                        devices_, nullptr, module_log_path_));
    uplink_ = std::make_unique<ServerUplink>(*module_, threads_, http_);
  }

  void TearDown() override {
    module_->StopServing();
    EXPECT_TRUE(threads_.WaitAllReleased(20s)) << "an upload thread did not end";
  }

  // Runs the main queue until `thread` has been released.
  bool Released(const std::weak_ptr<sync::WorkerThread>& thread) {
    return queue_.RunUntil([&] { return thread.expired(); }, 10s);
  }

  HostState& State() { return module_->State(); }
  std::string ModuleLog() const { return fakes::TempRoot::ReadFile(module_log_path_); }

  std::string module_log_path_ = root_.WriteFile("var/log/ModuleLog.txt", "");

  HostState module_state_;
  fakes::FakeAdapterLister adapters_;
  NoDeviceThreads devices_;
  std::unique_ptr<TCallerID_Service> module_;
  std::unique_ptr<ServerUplink> uplink_;
};

}  // namespace zarvo::service
