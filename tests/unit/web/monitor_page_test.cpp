// monitor_page_test.cpp - the page on every path outside the REST prefix,
// and the address its IPPort tag is replaced with.
#include <gtest/gtest.h>

#include "tests/unit/web/web_fixture.h"

namespace zarvo::service {
namespace {

using fakes::TestAnswer;

constexpr char kTag[] = "<#IPPort>";

// The served page when the tag becomes `ip_port`.
std::string PageWith(const std::string& ip_port) {
  std::string page(MonitorPageTemplate());
  const size_t at = page.find(kTag);
  if (at == std::string::npos) {
    ADD_FAILURE() << "the template has no IPPort tag";
    return page;
  }
  page.replace(at, sizeof kTag - 1, ip_port);
  return page;
}

std::string StatusUrl(const std::string& ip_port) {
  return "\"http://" + ip_port + "/Orvelle/Tamsk/CallerID/GetStatus\"";
}

class MonitorPageTest : public fakes::WebFixture {
 protected:
  void SetUp() override {
    WebFixture::SetUp();
    SetAddress("192.0.2.10", 13647);
  }
  void SetAddress(const std::string& address, int32_t port) {
    {
      std::lock_guard lock(FState.ModelLock);
      FState.LocalIPAddress = address;
    }
    FState.ServicePort = port;
  }
};

TEST_F(MonitorPageTest, TheTemplateHoldsExactlyOneTagInsideTheStatusUrl) {
  const std::string_view page = MonitorPageTemplate();
  EXPECT_EQ(page.find("<#"), page.find(kTag));
  EXPECT_EQ(page.find("<#", page.find(kTag) + 1), std::string_view::npos);
  EXPECT_NE(page.find("\"http://<#IPPort>/Orvelle/Tamsk/CallerID/GetStatus\""),
            std::string_view::npos);
}

TEST_F(MonitorPageTest, EveryPathOutsideThePrefixGetsThePageWithAnyVerb) {
  const char* paths[] = {
      "/",
      "/any/path",
      "/index.html?x=1",
      "/%4Frvelle/Tamsk/CallerID/GetStatus",  // percent-encoded: not the prefix
      "/../Orvelle/Tamsk/CallerID/GetStatus",
      "/Tamsk/CallerID/GetStatus",
      "//Orvelle/Tamsk/CallerID/GetStatus",
  };
  const std::string expected = PageWith("192.0.2.10:13647");
  for (const char* path : paths) {
    for (const char* verb : {"GET", "POST", "PUT", "DELETE", "OPTIONS", "PROPFIND"}) {
      SCOPED_TRACE(std::string(verb) + " " + path);
      const TestAnswer answer = fakes::Fetch(FPort, verb, path);
      EXPECT_EQ(answer.status, 200);
      EXPECT_EQ(answer.Header("Content-Type"), "text/html");
      EXPECT_EQ(answer.Header("Access-Control-Allow-Origin"), "*");
      EXPECT_EQ(answer.body, expected);
    }
  }
}

TEST_F(MonitorPageTest, AHeadRequestGetsTheHeadersWithoutTheBody) {
  const TestAnswer answer = fakes::Fetch(FPort, "HEAD", "/");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.Header("Content-Length"), std::to_string(PageWith("192.0.2.10:13647").size()));
  EXPECT_EQ(answer.body, "");
}

TEST_F(MonitorPageTest, WithAnAddressThePageNamesItWhicheverAddressTheBrowserUsed) {
  // Reached through loopback, the page still names the machine's address.
  const TestAnswer answer = fakes::Fetch(FPort, "GET", "/", {}, "127.0.0.1:13647");
  EXPECT_NE(answer.body.find(StatusUrl("192.0.2.10:13647")), std::string::npos);
  // The port as read, even where it is no valid port.
  SetAddress("192.0.2.10", 70000);
  EXPECT_NE(Get("/").body.find(StatusUrl("192.0.2.10:70000")), std::string::npos);
}

TEST_F(MonitorPageTest, WithoutAnAddressThePageNamesTheRequestsHostWhenItIsPlain) {
  SetAddress("", 13647);
  const struct {
    const char* host;
    const char* ip_port;
  } cases[] = {
      {"127.0.0.1:13647", "127.0.0.1:13647"},
      {"localhost:8080", "localhost:8080"},
      {"callerid.example", "callerid.example"},
      {"[::1]:13647", "[::1]:13647"},
      {"[fe80::1]", "[fe80::1]"},
      // Anything else could break out of the script's string.
      {"x\"+alert(1)+\"", "127.0.0.1:13647"},
      {"evil.example/x", "127.0.0.1:13647"},
      {"host:99999", "127.0.0.1:13647"},
      {"[::1]junk", "127.0.0.1:13647"},
      {"a..b", "127.0.0.1:13647"},
      {"user@host", "127.0.0.1:13647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    const TestAnswer answer = fakes::Fetch(FPort, "GET", "/", {}, c.host);
    EXPECT_EQ(answer.body, PageWith(c.ip_port));
  }
}

TEST_F(MonitorPageTest, WithoutAnAddressOrAHostThePageNamesLoopbackAndTheListeningPort) {
  SetAddress("", 70000);  // listened on as 70000 - 65536
  const std::string raw = fakes::SendRaw(FPort, "GET / HTTP/1.0\r\n\r\n");
  EXPECT_EQ(fakes::RawStatus(raw), 200);
  EXPECT_NE(raw.find(StatusUrl("127.0.0.1:4464")), std::string::npos);
}

TEST(PlainHostTest, AcceptsHostNamesAndAddressesWithAnOptionalPortOnly) {
  for (const char* good : {"a", "127.0.0.1", "127.0.0.1:1", "my-pc.local:65535", "[::1]",
                           "[2001:db8::7]:80", "[::ffff:127.0.0.1]:13647"})
    EXPECT_TRUE(IsPlainHostAndPort(good)) << good;
  for (const char* bad :
       {"", ":80", "host:", "host:65536", "host:1:2", "ho st", "host.", ".host", "[::1", "[]",
        "[::1]:", "[::1]x", "[::g]", "[fe80::1%25lo]", "a\"b", "a<b", "a\\b", "a/b"})
    EXPECT_FALSE(IsPlainHostAndPort(bad)) << bad;
  EXPECT_FALSE(IsPlainHostAndPort(std::string(256, 'a')));
}

// A template of its own, to see the tag handler's rules.
class TagCaseTest : public fakes::WebFixture {
 protected:
  TagCaseTest() : WebFixture("a<#ipport>b<#IPPORT param=1>c<#Other>d<#IpPoRt") {}
};

TEST_F(TagCaseTest, TheTagNameIsMatchedWithoutRegardToCaseAndOtherTagsBecomeEmpty) {
  {
    std::lock_guard lock(FState.ModelLock);
    FState.LocalIPAddress = "192.0.2.10";
  }
  FState.ServicePort = 13647;
  // An unterminated tag is left as it is.
  EXPECT_EQ(Get("/").body, "a192.0.2.10:13647b192.0.2.10:13647cd<#IpPoRt");
}

}  // namespace
}  // namespace zarvo::service
