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
    // A file of its own: the fixture's log holds FLogPath open, and on
    // Windows a second writer is refused.
    FModule = std::make_unique<TCallerID_Service>(fakes::FakeModuleDependencies(
        FModuleState, FRegistry, FClock, FAdapters, FThreads, FDevices, nullptr, FModuleLogPath));
    FUplink = std::make_unique<ServerUplink>(*FModule, FThreads, FHttp);
  }

  void TearDown() override {
    FModule->StopServing();
    EXPECT_TRUE(FThreads.WaitAllReleased(20s)) << "an upload thread did not end";
  }

  // Runs the main queue until `thread` has been released.
  bool Released(const std::weak_ptr<sync::WorkerThread>& thread) {
    return FQueue.RunUntil([&] { return thread.expired(); }, 10s);
  }

  HostState& State() { return FModule->State(); }
  std::string ModuleLog() const { return fakes::TempRoot::ReadFile(FModuleLogPath); }

  std::string FModuleLogPath = FRoot.WriteFile("var/log/ModuleLog.txt", "");

  HostState FModuleState;
  fakes::FakeAdapterLister FAdapters;
  NoDeviceThreads FDevices;
  std::unique_ptr<TCallerID_Service> FModule;
  std::unique_ptr<ServerUplink> FUplink;
};

}  // namespace zarvo::service
