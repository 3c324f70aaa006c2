// device_control_client.h - a client of the simulated device's control channel.
//
// The simulated device library listens on 127.0.0.1 for one command a line
// ("ring 2", "connect 8 33333333 S F", ...) and answers each with one line.
// Tests drive a device through it, whether the library runs in the test
// itself or in a service process the test started.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Asio's awaitable.hpp uses std::exchange without including <utility>.
// clang-format off
#include <utility>
#include <boost/asio.hpp>
// clang-format on

namespace zarvo::fakes {

class DeviceControlClient {
 public:
  // One attempt to connect to 127.0.0.1:port, dropping an earlier
  // connection; true when the connection is open. Callers that must wait
  // for the channel to come up retry (see WaitFor).
  bool Connect(uint16_t port);
  // Sends `line` and returns the answer line, without its line end.
  std::string Send(const std::string& line);

 private:
  boost::asio::io_context FIo;
  boost::asio::ip::tcp::socket FSocket{FIo};
  boost::asio::streambuf FBuffer;
};

// Rings `line`, a quarter second apart and expecting "OK" for each, until
// `taken()` holds: a device monitor only consumes the rings of its first
// moments, so one ring may not be enough. False when none was taken within
// the patience of WaitFor.
bool RingUntilTaken(DeviceControlClient& control, int line, const std::function<bool()>& taken);

}  // namespace zarvo::fakes
