// service_module_fixture.h - the service module `TCallerID_Service` over test fakes.
//
// The host, web, device-thread and uplink tests all run the real module the
// same way: an in-memory settings store, a fake clock, no network adapters
// and a thread runner whose end handlers run on the test's main queue.
// FakeModuleDependencies puts those, and the shared host state, into
// `ServiceDependencies`; ServiceModuleTest owns them all, with a temporary
// root, and stops the module in its tear-down until every thread it started
// is released. Each test brings its own device monitors, web interface
// (built with the fixture's host state) and trace file.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "common/sync/main_thread_queue.h"
#include "common/sync/worker_thread.h"
#include "service/host/caller_id_service.h"
#include "tests/fakes/fake_adapters.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/memory_registry.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::fakes {

// `web` may be null for a module that is never started.
inline service::ServiceDependencies FakeModuleDependencies(
    service::HostState& state, platform::Registry& registry, std::shared_ptr<platform::Clock> clock,
    platform::AdapterLister& adapters, sync::ThreadRunner& threads,
    service::DeviceThreadFactory& device_threads, std::shared_ptr<service::WebInterface> web,
    std::string diagnostic_log_path) {
  service::ServiceDependencies deps;
  deps.state = &state;
  deps.registry = &registry;
  deps.clock = std::move(clock);
  deps.adapters = &adapters;
  deps.threads = &threads;
  deps.device_threads = &device_threads;
  deps.web = std::move(web);
  deps.diagnostic_log_path = std::move(diagnostic_log_path);
  return deps;
}

class ServiceModuleTest : public ::testing::Test {
 protected:
  void CreateService(service::DeviceThreadFactory& device_threads,
                     std::shared_ptr<service::WebInterface> web,
                     const std::string& diagnostic_log_path) {
    FService = std::make_unique<service::TCallerID_Service>(
        FakeModuleDependencies(FState, FRegistry, FClock, FAdapters, FThreads, device_threads,
                               std::move(web), diagnostic_log_path));
  }

  // The module ends here, not with this class's members: by then a derived
  // fixture's device monitor factory and web interface are already gone.
  void TearDown() override {
    if (FService) {
      FService->StopServing();
      EXPECT_TRUE(FThreads.WaitAllReleased(std::chrono::seconds(10)));
      FService.reset();
    }
  }

  TempRoot FRoot;
  service::HostState FState;
  MemoryRegistry FRegistry;
  std::shared_ptr<FakeClock> FClock = std::make_shared<FakeClock>();
  FakeAdapterLister FAdapters;
  sync::MainThreadQueue FQueue;
  sync::ThreadRunner FThreads{FQueue};
  std::unique_ptr<service::TCallerID_Service> FService;
};

}  // namespace zarvo::fakes
