// fake_service_manager.h - a service control manager whose service a test steers.
//
// One service at most (any name), with Windows semantics: a stop control
// on a running service makes it stop pending; each status query then runs
// `on_query`, which a test sets to move the state and the checkpoint the
// way the scenario needs. Every call is recorded in `calls` in order.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/service_manager.h"

namespace zarvo::fakes {

class FakeServiceManager : public platform::ServiceControlManager {
 public:
  struct Service {
    bool installed = false;
    std::string name;
    platform::ServiceStatus status;
    // Results of successive stop controls; kErrorSuccess once empty.
    std::deque<long> stop_results;
    // Called on every status query, before the status is read.
    std::function<void(platform::ServiceStatus&)> on_query;
    int delete_refusals = 0;
    long start_error = platform::kErrorSuccess;
  };

  // A stop that completes after `queries` status queries, the checkpoint
  // advancing on each.
  static std::function<void(platform::ServiceStatus&)> StopsAfter(int queries);
  // A stop that never completes and whose checkpoint never moves.
  static std::function<void(platform::ServiceStatus&)> NeverStops();

  std::unique_ptr<platform::ServiceManagerHandle> Open(long& error) override;

  long open_error = platform::kErrorSuccess;
  long create_error = platform::kErrorSuccess;
  Service service;
  std::optional<platform::ServiceConfig> created;
  std::vector<std::string> calls;
  // Called with each call's name as it is recorded.
  std::function<void(const std::string&)> on_call;

  void Record(const std::string& call) {
    calls.push_back(call);
    if (on_call) on_call(call);
  }
};

}  // namespace zarvo::fakes
