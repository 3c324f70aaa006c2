// The packaged systemd unit is the unit the setup writes, for the packaged
// program: a test, so that the two cannot drift apart.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/posix/service_managers_posix.h"

namespace zarvo::platform::posix {
namespace {

TEST(SystemdUnitTest, PackagedUnitIsTheUnitTheSetupWrites) {
  std::ifstream in(ZARVO_PACKAGED_UNIT_FILE, std::ios::binary);
  ASSERT_TRUE(in) << ZARVO_PACKAGED_UNIT_FILE;
  std::stringstream packaged;
  packaged << in.rdbuf();

  ServiceConfig config;
  config.service_name = "CallerID_Service";
  config.display_name = "ZarvoCallerID Orvelle Tamsk";
  config.binary_path_name = QuoteProgramPath("/opt/zarvo-callerid/bin/ZarvoCallerIDService");
  const std::string unit = SystemdUnitText(config);
  EXPECT_EQ(packaged.str(), unit);
  EXPECT_NE(unit.find("\nTimeoutStopSec=15\n"), std::string::npos) << unit;
}

}  // namespace
}  // namespace zarvo::platform::posix
