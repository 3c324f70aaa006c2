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
      : web_(std::make_shared<service::WebRequestLayer>(state_, clock_, page_template)) {}

  void SetUp() override {
    server_ = std::make_unique<service::HttpServer>(web_);
    server_->SetPort(0);
    server_->Activate();
    port_ = server_->BoundPort();
  }
  void TearDown() override { server_->Deactivate(); }

  TestAnswer Get(const std::string& target,
                 const std::vector<std::pair<std::string, std::string>>& headers = {}) {
    return Fetch(port_, "GET", target, headers);
  }

  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
  service::HostState state_;
  std::shared_ptr<service::WebRequestLayer> web_;
  std::unique_ptr<service::HttpServer> server_;
  uint16_t port_ = 0;
};

}  // namespace zarvo::fakes
