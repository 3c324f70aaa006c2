// web_fixture.h - the web interface on a real server bound to a free
// loopback port, with its host state and a fake clock in the test's hands.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "service/host/host_state.h"
#include "service/http/http_server.h"
#include "service/web/web_module.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/http_test_client.h"

namespace zarvo::fakes {

// The two REST calls of the caller-ID class.
inline constexpr char kStatusPath[] = "/Orvelle/Tamsk/CallerID/GetStatus";
inline constexpr char kHistoryPath[] = "/Orvelle/Tamsk/CallerID/GetCallHistory";

class WebFixture : public ::testing::Test {
 protected:
  explicit WebFixture(std::string_view page_template = service::MonitorPageTemplate())
      : FWeb(std::make_shared<service::WebRequestLayer>(FState, FClock, page_template)) {}

  void SetUp() override {
    FServer = std::make_unique<service::HttpServer>(FWeb);
    FServer->SetPort(0);
    FServer->Activate();
    FPort = FServer->BoundPort();
  }
  void TearDown() override { FServer->Deactivate(); }

  TestAnswer Get(const std::string& target,
                 const std::vector<std::pair<std::string, std::string>>& headers = {}) {
    return Fetch(FPort, "GET", target, headers);
  }

  std::shared_ptr<FakeClock> FClock = std::make_shared<FakeClock>();
  service::HostState FState;
  std::shared_ptr<service::WebRequestLayer> FWeb;
  std::unique_ptr<service::HttpServer> FServer;
  uint16_t FPort = 0;
};

}  // namespace zarvo::fakes
