// control_server.cpp - the control channel on Boost.Asio: one accept loop
// and one read loop per connection, all on the server's own thread.
#include "devicesim/control_server.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <thread>

// Asio's awaitable.hpp uses std::exchange without including <utility>.
// clang-format off
#include <utility>
#include <boost/asio.hpp>
// clang-format on

#include "devicesim/control_commands.h"
#include "platform/socket_handles.h"

namespace zarvo::devicesim {
namespace {

namespace net = boost::asio;
using net::ip::tcp;

// A longer line is not a command; the connection is closed.
constexpr size_t kMaxLineLength = 4096;
constexpr char kLineTooLong[] = "ERR line too long";

// Every pending handler holds a shared_ptr to the connection, so it lives while a read or write is
// outstanding. Once a handler returns without starting another, it is destroyed along with its
// socket.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, SimDevice& device)
      : FSocket(std::move(socket)), FDevice(device), FBuffer(kMaxLineLength + 1) {}

  void ReadLine() {
    auto self = shared_from_this();
    net::async_read_until(
        FSocket, FBuffer, '\n',
        [self](boost::system::error_code ec, size_t length) { self->OnLine(ec, length); });
  }

 private:
  void OnLine(boost::system::error_code ec, size_t length) {
    // The error answer is written, then the socket is closed without any further read.
    if (ec == net::error::not_found) {
      FAnswer = std::string(kLineTooLong) + "\n";
      net::async_write(FSocket, net::buffer(FAnswer),
                       [self = shared_from_this()](boost::system::error_code, size_t) {
                         boost::system::error_code ignored;
                         self->FSocket.close(ignored);
                       });
      return;
    }
    // Any other error, end of stream included, ends the read loop and so the connection.
    if (ec) return;
    // length counts up to and including the newline, so dropping the last byte leaves the command
    // text.
    std::string line(net::buffers_begin(FBuffer.data()),
                     net::buffers_begin(FBuffer.data()) + static_cast<std::ptrdiff_t>(length) - 1);
    // Only this line is consumed. Bytes read past its newline stay buffered, and the next
    // async_read_until finds them first.
    FBuffer.consume(length);
    // FAnswer is a member because async_write needs the buffer alive until the write completes.
    // The next read starts only after that.
    FAnswer = ExecuteControlLine(FDevice, line) + "\n";
    net::async_write(FSocket, net::buffer(FAnswer),
                     [self = shared_from_this()](boost::system::error_code write_ec, size_t) {
                       if (!write_ec) self->ReadLine();
                     });
  }

  tcp::socket FSocket;
  SimDevice& FDevice;
  net::streambuf FBuffer;
  std::string FAnswer;
};

bool IsLoopback(const net::ip::address& address) {
  return address.is_loopback();
}

}  // namespace

std::optional<ControlAddress> ParseControlAddress(std::string_view text) {
  // Splitting at the last colon lets "[::1]:13648" divide at the port's colon; ":13648", with its
  // empty host, is refused.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view port_text = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  uint16_t port = 0;
  // from_chars into uint16_t refuses values above 65535, a sign, and any trailing text.
  const auto result = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (port_text.empty() || result.ec != std::errc() ||
      result.ptr != port_text.data() + port_text.size())
    return std::nullopt;
  std::string host_text(host);
  // make_address takes only numeric addresses, so the one accepted name is mapped here.
  if (host_text == "localhost") host_text = "127.0.0.1";
  boost::system::error_code ec;
  const auto address = net::ip::make_address(host_text, ec);
  if (ec || !IsLoopback(address)) return std::nullopt;
  return ControlAddress{host_text, port};
}

struct ControlServer::Impl {
  Impl(SimDevice& device, const ControlAddress& address)
      : device(device), acceptor(io), work(net::make_work_guard(io)) {
    const tcp::endpoint endpoint(net::ip::make_address(address.host), address.port);
    const std::string where =
        "control channel " + address.host + ":" + std::to_string(address.port) + ": ";
    boost::system::error_code ec;
    acceptor.open(endpoint.protocol(), ec);
    if (ec) throw std::runtime_error(where + ec.message());
    // Rebinding past TIME_WAIT, but never sharing the port with another
    // program (see platform/socket_handles.h).
    if (!platform::PrepareListeningSocket(static_cast<std::intptr_t>(acceptor.native_handle())))
      throw std::runtime_error(where + "the socket options were refused");
    acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) throw std::runtime_error(where + ec.message());
    // It is read after binding so that a request for port 0 reports the port the system chose.
    port = acceptor.local_endpoint().port();
    Accept();
    thread = std::thread([this] { io.run(); });
  }

  ~Impl() {
    // The thread runs handlers that use this object, so it is stopped and joined before any member
    // is destroyed.
    work.reset();
    io.stop();
    thread.join();
  }

  void Accept() {
    acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
      // operation_aborted comes when the acceptor is shut down, so the loop ends. Any other error
      // drops only that connection, and accepting goes on.
      if (ec == net::error::operation_aborted) return;
      // make_shared is needed because Connection calls shared_from_this.
      if (!ec) std::make_shared<Connection>(std::move(socket), device)->ReadLine();
      Accept();
    });
  }

  SimDevice& device;
  net::io_context io;
  tcp::acceptor acceptor;
  net::executor_work_guard<net::io_context::executor_type> work;
  uint16_t port = 0;
  std::thread thread;
};

ControlServer::ControlServer(SimDevice& device, const ControlAddress& address)
    : FImpl(std::make_unique<Impl>(device, address)) {}

ControlServer::~ControlServer() = default;

uint16_t ControlServer::Port() const {
  return FImpl->port;
}

}  // namespace zarvo::devicesim
