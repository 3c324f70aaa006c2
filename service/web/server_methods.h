// server_methods.h - the server-methods class `CallerID` the REST layer
// publishes.
//
// Two read-only methods, each a copy of one published text taken under
// `ModelLock`; the texts go out exactly as the device monitor wrote them.
// `TDSServerClass` is the REST layer's view of a published class: its name
// and its methods by name, each run on a fresh instance.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "service/host/host_state.h"

namespace zarvo::service {

class CallerID {
 public:
  explicit CallerID(HostState& state) : FState(state) {}

  std::string GetStatus() { return FState.CopyStatusText(); }
  std::string GetCallHistory() { return FState.CopyCallHistoryText(); }

 private:
  HostState& FState;
};

// `TDSServerClass` - a class the REST layer publishes, with its server methods.
class TDSServerClass {
 public:
  virtual ~TDSServerClass() = default;
  virtual std::string_view ClassName() const = 0;
  // Runs the published method of that name (compared without regard to
  // case, as the class's own language names are); nullopt when the class
  // has no such method.
  virtual std::optional<std::string> Invoke(std::string_view method, HostState& state) const = 0;
};

// The published face of `CallerID`.
const TDSServerClass& CallerIDClass();

}  // namespace zarvo::service
