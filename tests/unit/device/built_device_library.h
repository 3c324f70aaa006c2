// built_device_library.h - the simulated device library this build made,
// placed where the system library loader looks for the device library.
#pragma once

#include <filesystem>
#include <string>

#include "platform/paths.h"

namespace zarvo::testing {

// Copies ZARVO_DEVICE_LIBRARY (the built library's path, set by the test's
// target) into the system folder of the current root, under the library's
// file name there.
inline void InstallBuiltDeviceLibrary() {
  const std::string folder = platform::SystemFolder();
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(ZARVO_DEVICE_LIBRARY,
                             platform::JoinPath(folder, platform::DeviceLibraryFileName()));
}

}  // namespace zarvo::testing
