// The Authorization header value both HTTP clients send.
#include <gtest/gtest.h>

#include "platform/http_client.h"

namespace zarvo::platform {
namespace {

TEST(BasicAuthorization, Base64OfUserColonPasswordWithPadding) {
  struct Case {
    const char* user;
    const char* password;
    const char* value;
  };
  const Case cases[] = {
      {"", "", "Basic Og=="},    // one byte: two '='
      {"a", "", "Basic YTo="},   // two bytes: one '='
      {"ab", "", "Basic YWI6"},  // three bytes: none
      {"SER-1", "p:ss word", "Basic U0VSLTE6cDpzcyB3b3Jk"},
      {"\xC3\xA9", "\xFF", "Basic w6k6/w=="},  // bytes above 0x7F
  };
  for (const Case& c : cases)
    EXPECT_EQ(BasicAuthorizationValue({c.user, c.password}), c.value) << c.user;
}

}  // namespace
}  // namespace zarvo::platform
