// fake_service_manager.cpp - the steerable service control manager.
#include "tests/fakes/fake_service_manager.h"

namespace zarvo::fakes {
namespace {

using platform::ServiceState;

// Each handle holds a reference to its manager and works directly on the manager's single
// `service`. All handles therefore see the same state, and the manager must outlive them.
class FakeServiceHandle : public platform::ServiceHandle {
 public:
  explicit FakeServiceHandle(FakeServiceManager& owner) : FOwner(owner) {}

  // on_query runs before the copy, so a callback such as StopsAfter changes the state that this
  // very query reports.
  long QueryStatus(platform::ServiceStatus& status) override {
    FOwner.Record("QueryStatus");
    auto& s = FOwner.service;
    if (s.on_query) s.on_query(s.status);
    status = s.status;
    return platform::kErrorSuccess;
  }

  long ControlStop(platform::ServiceStatus& status) override {
    FOwner.Record("ControlStop");
    auto& s = FOwner.service;
    long result = platform::kErrorSuccess;
    // Scripted results are used one per stop control, front first; once the queue is empty the
    // result is success.
    if (!s.stop_results.empty()) {
      result = s.stop_results.front();
      s.stop_results.pop_front();
    }
    // Even a scripted success becomes kErrorServiceNotActive on a stopped service. Only a success
    // on a running service moves it to StopPending; other states are left as they are, and the
    // status is copied out whatever the result.
    if (result == platform::kErrorSuccess && s.status.state == ServiceState::Stopped)
      result = platform::kErrorServiceNotActive;
    if (result == platform::kErrorSuccess && s.status.state == ServiceState::Running)
      s.status.state = ServiceState::StopPending;
    status = s.status;
    return result;
  }

  long Start() override {
    FOwner.Record("Start");
    auto& s = FOwner.service;
    // start_error is checked before the state. A start on a running service fails with
    // kErrorServiceAlreadyRunning and leaves the state unchanged.
    if (s.start_error != platform::kErrorSuccess) return s.start_error;
    if (s.status.state == ServiceState::Running) return platform::kErrorServiceAlreadyRunning;
    s.status.state = ServiceState::Running;
    return platform::kErrorSuccess;
  }

  long Delete() override {
    FOwner.Record("Delete");
    auto& s = FOwner.service;
    // Each refusal is used up by one Delete. A delete of a service that is not stopped succeeds
    // but leaves it installed.
    if (s.delete_refusals > 0) {
      --s.delete_refusals;
      return platform::kErrorAccessDenied;
    }
    // Windows removes a stopped service at once.
    if (s.status.state == ServiceState::Stopped) s.installed = false;
    return platform::kErrorSuccess;
  }

 private:
  FakeServiceManager& FOwner;
};

class FakeManagerHandle : public platform::ServiceManagerHandle {
 public:
  explicit FakeManagerHandle(FakeServiceManager& owner) : FOwner(owner) {}

  std::unique_ptr<platform::ServiceHandle> OpenService(const std::string& name,
                                                       long& error) override {
    FOwner.Record("OpenService " + name);
    // The service is found only when it is installed and its name matches exactly, so a deleted or
    // never-created service gives kErrorServiceDoesNotExist.
    if (!FOwner.service.installed || FOwner.service.name != name) {
      error = platform::kErrorServiceDoesNotExist;
      return nullptr;
    }
    error = platform::kErrorSuccess;
    return std::make_unique<FakeServiceHandle>(FOwner);
  }

  std::unique_ptr<platform::ServiceHandle> CreateService(const platform::ServiceConfig& config,
                                                         long& error) override {
    FOwner.Record("CreateService " + config.service_name);
    if (FOwner.create_error != platform::kErrorSuccess) {
      error = FOwner.create_error;
      return nullptr;
    }
    // A successful create records the config and replaces the whole service with a fresh one. This
    // drops any stop results, query callback, refusals or start error set before.
    FOwner.created = config;
    FOwner.service = FakeServiceManager::Service{};
    FOwner.service.installed = true;
    FOwner.service.name = config.service_name;
    error = platform::kErrorSuccess;
    return std::make_unique<FakeServiceHandle>(FOwner);
  }

 private:
  FakeServiceManager& FOwner;
};

}  // namespace

// The count lives in a shared_ptr, so copies of the returned function share one countdown. Queries
// outside StopPending are ignored, and each pending one raises the checkpoint. With StopsAfter(2),
// the first query gives checkpoint 1 and still pending, and the second gives checkpoint 2 and
// Stopped; StopsAfter(0) stops on the first pending query.
std::function<void(platform::ServiceStatus&)> FakeServiceManager::StopsAfter(int queries) {
  auto left = std::make_shared<int>(queries);
  return [left](platform::ServiceStatus& status) {
    if (status.state != ServiceState::StopPending) return;
    ++status.checkpoint;
    if (--*left <= 0) status.state = ServiceState::Stopped;
  };
}

std::function<void(platform::ServiceStatus&)> FakeServiceManager::NeverStops() {
  return [](platform::ServiceStatus&) {};
}

// Every Open is recorded, even one that open_error makes fail; the returned handle refers back to
// this manager.
std::unique_ptr<platform::ServiceManagerHandle> FakeServiceManager::Open(long& error) {
  Record("Open");
  if (open_error != platform::kErrorSuccess) {
    error = open_error;
    return nullptr;
  }
  error = platform::kErrorSuccess;
  return std::make_unique<FakeManagerHandle>(*this);
}

}  // namespace zarvo::fakes
