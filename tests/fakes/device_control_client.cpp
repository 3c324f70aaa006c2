// device_control_client.cpp - the control channel's line protocol, on Asio.
#include "tests/fakes/device_control_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/fakes/wait_for.h"

namespace zarvo::fakes {
namespace {

namespace net = boost::asio;

}  // namespace

// Closing first lets a second Connect replace an earlier connection. Both steps report into `ec`
// instead of throwing, so a refused connection only returns false and the caller can retry.
bool DeviceControlClient::Connect(uint16_t port) {
  boost::system::error_code ec;
  FSocket.close(ec);
  FSocket.connect({net::ip::make_address("127.0.0.1"), port}, ec);
  return !ec;
}

std::string DeviceControlClient::Send(const std::string& line) {
  net::write(FSocket, net::buffer(line + "\n"));
  // read_until may pull bytes past the newline into FBuffer. n counts up to and including the
  // first '\n', so the answer copies n-1 bytes, and consume(n) keeps any later bytes for the next
  // Send.
  const size_t n = net::read_until(FSocket, FBuffer, '\n');
  std::string answer(net::buffers_begin(FBuffer.data()),
                     net::buffers_begin(FBuffer.data()) + static_cast<std::ptrdiff_t>(n) - 1);
  FBuffer.consume(n);
  return answer;
}

// taken() is checked before each ring, so a line already taken gets no ring at all. Each round
// that is not yet taken sends one ring, checks its "OK" as a non-fatal expectation, and sleeps 250
// ms before WaitFor polls again.
bool RingUntilTaken(DeviceControlClient& control, int line, const std::function<bool()>& taken) {
  const std::string ring = "ring " + std::to_string(line);
  return WaitFor([&] {
    if (taken()) return true;
    EXPECT_EQ(control.Send(ring), "OK");
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return false;
  });
}

}  // namespace zarvo::fakes
