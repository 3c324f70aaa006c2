// setup_resources_test.cpp - the setup carries exactly the service program and device library
// built.
#include "setup/resources/setup_resources.h"

#include <gtest/gtest.h>

#include "tests/fakes/temp_root.h"

namespace zarvo::setup {
namespace {

// Copies the bytes into a string so the embedded and built files compare byte for byte.
std::string AsText(std::span<const uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The embedded service program must equal the built file; lookup ignores case, and an unknown name
// finds nothing.
TEST(SetupResourcesTest, ServiceProgramIsEmbeddedByteForByte) {
  const auto resources = SetupResources();
  const auto service = resources->Find("service");  // names ignore case
  ASSERT_TRUE(service);
  const std::string built = fakes::TempRoot::ReadFile(ZARVO_SERVICE_PROGRAM_FILE);
  ASSERT_FALSE(built.empty());
  EXPECT_EQ(AsText(*service), built);
  EXPECT_FALSE(resources->Find("Nothing"));
}

// The device library is only embedded when the build defines its file, and otherwise must not be
// found.
TEST(SetupResourcesTest, DeviceLibraryIsEmbeddedWhenItIsBuilt) {
  const auto dll = SetupResources()->Find("Dll");
#ifdef ZARVO_DEVICE_LIBRARY_FILE
  ASSERT_TRUE(dll);
  EXPECT_EQ(AsText(*dll), fakes::TempRoot::ReadFile(ZARVO_DEVICE_LIBRARY_FILE));
#else
  EXPECT_FALSE(dll) << "no device library target in this build";
#endif
}

}  // namespace
}  // namespace zarvo::setup
