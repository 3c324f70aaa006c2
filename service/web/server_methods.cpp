// server_methods.cpp - the method table of `CallerID`.
#include "service/web/server_methods.h"

#include <array>

#include "common/text/text.h"

namespace zarvo::service {
namespace {

struct PublishedMethod {
  std::string_view name;
  std::string (CallerID::*method)();
};

// Names are matched without regard to case, in table order, so the first matching entry runs.
constexpr std::array<PublishedMethod, 2> kCallerIDMethods{{
    {"GetStatus", &CallerID::GetStatus},
    {"GetCallHistory", &CallerID::GetCallHistory},
}};

class CallerIDServerClass : public TDSServerClass {
 public:
  std::string_view ClassName() const override { return "CallerID"; }

  std::optional<std::string> Invoke(std::string_view method, HostState& state) const override {
    for (const auto& entry : kCallerIDMethods) {
      if (text::EqualsIgnoreAsciiCase(entry.name, method)) {
        // A fresh instance bound to the shared state is made for each call and dropped after it.
        CallerID instance(state);
        return (instance.*entry.method)();
      }
    }
    return std::nullopt;
  }
};

}  // namespace

const TDSServerClass& CallerIDClass() {
  // A function-local static is built once, thread-safely, on the first call and shared by every
  // caller.
  static const CallerIDServerClass kClass;
  return kClass;
}

}  // namespace zarvo::service
