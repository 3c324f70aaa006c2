// service_settings.h - the service's settings key, for tests of the real service.
//
// Tests that start the built service or setup program write its settings
// where the service reads them, and read back what the setup stored. The
// key path is the test's own expectation of where that is.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace zarvo::fakes {

inline constexpr char kServiceSettingsKey[] = "Software\\OrvelleTamsk\\ZarvoCallerID\\v1";

// Creates the settings key of HKEY_LOCAL_MACHINE (under the current
// ZARVO_ROOT) and writes `values` to it in order.
void WriteServiceSettings(const std::vector<std::pair<std::string, platform::RegValue>>& values);

}  // namespace zarvo::fakes
