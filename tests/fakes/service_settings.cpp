// service_settings.cpp - writing the service's settings key.
#include "tests/fakes/service_settings.h"

namespace zarvo::fakes {

// The key is created under the LocalMachine hive at kServiceSettingsKey, the path these tests
// expect the service to read.
void WriteServiceSettings(const std::vector<std::pair<std::string, platform::RegValue>>& values) {
  auto registry = platform::OpenMachineRegistry();
  auto key = registry->CreateKey(platform::RegHive::LocalMachine, kServiceSettingsKey);
  // Values are set one by one in the order given.
  for (const auto& [name, value] : values) key->SetValue(name, value);
}

}  // namespace zarvo::fakes
