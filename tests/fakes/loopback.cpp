// loopback.cpp - free and listening loopback ports, on Asio.
#include "tests/fakes/loopback.h"

// Asio's awaitable.hpp uses std::exchange without including <utility>.
// clang-format off
#include <utility>
#include <boost/asio.hpp>
// clang-format on

namespace zarvo::fakes {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

net::ip::address Loopback() {
  return net::ip::make_address("127.0.0.1");
}

}  // namespace

uint16_t UnusedLoopbackPort() {
  net::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(Loopback(), 0));
  return acceptor.local_endpoint().port();
}

bool ListeningOnLoopback(uint16_t port) {
  net::io_context io;
  tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect({Loopback(), port}, ec);
  return !ec;
}

}  // namespace zarvo::fakes
