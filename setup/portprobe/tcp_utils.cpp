// tcp_utils.cpp - TIndyTCPServer on Boost.Asio, IsPortAvailable and the Test Port answer.
//
// The listening sockets are opened, bound and put to listening by hand:
// Asio's convenience constructor would set SO_REUSEADDR, which lets a
// second listener share a port on some systems and so hides a taken port
// (the Windows port adds SO_EXCLUSIVEADDRUSE for the same reason).
// Accepting runs on one thread with an io_context of its own; each accepted
// connection gets its own io_context and thread, which waits for input in
// slices of 10 ms so that Stop ends it promptly without touching its socket
// from another thread.
#include "setup/portprobe/tcp_utils.h"

#include <boost/asio.hpp>
#include <chrono>

#include "setup/regfile/number_text.h"

namespace zarvo::setup {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

constexpr auto kInputWait = std::chrono::milliseconds(10);
constexpr auto kProbeConnectTimeout = std::chrono::milliseconds(100);
constexpr char kServerNotActive[] = "Server not active";
constexpr char kInvalidClientContext[] = "Invalid client context";

std::string StartError(int port, const std::string& cause) {
  return "Failed to start server on port " + std::to_string(port) + " - " + cause;
}

}  // namespace

class TIdContext {
 public:
  asio::io_context io;
  tcp::socket socket{io};
  std::mutex socket_mutex;  // reads on the connection's thread, writes from any
  std::string input;        // received, not yet handed out as lines
  std::atomic<bool> open{true};
  std::atomic<bool> finished{false};
  std::thread thread;
};

struct TIndyTCPServer::Listener {
  asio::io_context io;
  std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
  std::thread accept_thread;
  std::atomic<bool> stopping{false};
  std::mutex connections_mutex;
  std::list<std::shared_ptr<TIdContext>> connections;
  uint16_t port = 0;
  std::function<void(const std::shared_ptr<TIdContext>&)> on_accept;

  // Runs on the accept thread only.
  void ArmAccept(tcp::acceptor* acceptor) {
    auto context = std::make_shared<TIdContext>();
    acceptor->async_accept(context->socket,
                           [this, acceptor, context](const boost::system::error_code& ec) {
                             if (stopping || ec == asio::error::operation_aborted) return;
                             if (!ec) on_accept(context);
                             ArmAccept(acceptor);
                           });
  }

  // Joins the threads of connections that have ended.
  void Reap() {
    std::lock_guard lock(connections_mutex);
    for (auto it = connections.begin(); it != connections.end();) {
      if ((*it)->finished) {
        if ((*it)->thread.joinable()) (*it)->thread.join();
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }
};

TIndyTCPServer::TIndyTCPServer() = default;

TIndyTCPServer::~TIndyTCPServer() {
  Stop();
}

uint16_t TIndyTCPServer::ListeningPort() const {
  return FTCPServer ? FTCPServer->port : 0;
}

void TIndyTCPServer::Start(int APort) {
  if (FActive) Stop();
  if (APort < 0 || APort > 65535) throw ETCPError(StartError(APort, "Port out of range"));
  auto listener = std::make_unique<Listener>();
  try {
    auto v4 = std::make_unique<tcp::acceptor>(listener->io);
    v4->open(tcp::v4());
    v4->bind(tcp::endpoint(asio::ip::address_v4::any(), static_cast<uint16_t>(APort)));
    v4->listen(kListenBacklog);
    listener->port = v4->local_endpoint().port();
    listener->acceptors.push_back(std::move(v4));

    auto v6 = std::make_unique<tcp::acceptor>(listener->io);
    boost::system::error_code no_ipv6;
    v6->open(tcp::v6(), no_ipv6);
    if (!no_ipv6) {  // a system without IPv6 listens on IPv4 only
      v6->set_option(asio::ip::v6_only(true));
      v6->bind(tcp::endpoint(asio::ip::address_v6::any(), listener->port));
      v6->listen(kListenBacklog);
      listener->acceptors.push_back(std::move(v6));
    }
  } catch (const boost::system::system_error& e) {
    throw ETCPError(StartError(APort, e.code().message()));
  }

  Listener* raw = listener.get();
  raw->on_accept = [this, raw](const std::shared_ptr<TIdContext>& context) {
    raw->Reap();
    std::lock_guard lock(raw->connections_mutex);
    raw->connections.push_back(context);
    context->thread = std::thread([this, raw, context] { RunConnection(raw, context); });
  };
  for (auto& acceptor : raw->acceptors) raw->ArmAccept(acceptor.get());
  raw->accept_thread = std::thread([raw] { raw->io.run(); });
  FTCPServer = std::move(listener);
  FPort = APort;
  FActive = true;
}

void TIndyTCPServer::Stop() {
  if (!FActive) return;
  Listener& listener = *FTCPServer;
  listener.stopping = true;
  // Closing on the accept thread ends its pending accepts, and so its run().
  asio::post(listener.io, [&listener] {
    for (auto& acceptor : listener.acceptors) {
      boost::system::error_code ignored;
      acceptor->close(ignored);
    }
  });
  listener.accept_thread.join();
  std::list<std::shared_ptr<TIdContext>> connections;
  {
    std::lock_guard lock(listener.connections_mutex);
    connections = listener.connections;
  }
  // Each connection sees `stopping` within one input wait and ends itself.
  for (auto& context : connections)
    if (context->thread.joinable()) context->thread.join();
  FTCPServer.reset();
  FActive = false;
}

void TIndyTCPServer::RunConnection(Listener* listener, const std::shared_ptr<TIdContext>& c) {
  // Longer lines end the connection, as a line reader with a length limit does.
  constexpr size_t kMaxLineLength = 16384;
  if (OnClientConnect) OnClientConnect(*this, *c);
  char buffer[4096];
  while (!listener->stopping && c->open) {
    if (OnClientExecute) OnClientExecute(*this, *c);
    if (c->input.find('\n') == std::string::npos) {
      bool readable = false;
      c->socket.async_wait(tcp::socket::wait_read,
                           [&readable](const boost::system::error_code& ec) { readable = !ec; });
      c->io.restart();
      c->io.run_for(kInputWait);
      if (!c->io.stopped()) {
        {
          std::lock_guard lock(c->socket_mutex);
          boost::system::error_code ignored;
          c->socket.cancel(ignored);
        }
        c->io.run();
      }
      if (readable) {
        std::lock_guard lock(c->socket_mutex);
        boost::system::error_code ec;
        const size_t n = c->socket.read_some(asio::buffer(buffer), ec);
        if (ec || n == 0) break;
        c->input.append(buffer, n);
      }
    }
    const size_t end = c->input.find('\n');
    if (end == std::string::npos) {
      if (c->input.size() > kMaxLineLength) break;
      continue;
    }
    std::string line = c->input.substr(0, end);
    c->input.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (OnDataReceived) OnDataReceived(*this, *c, line);
  }
  c->open = false;
  if (OnClientDisconnect) OnClientDisconnect(*this, *c);
  {
    std::lock_guard lock(c->socket_mutex);
    boost::system::error_code ignored;
    c->socket.shutdown(tcp::socket::shutdown_both, ignored);
    c->socket.close(ignored);
  }
  c->finished = true;
}

void TIndyTCPServer::Send(TIdContext* AContext, const void* data, size_t size) {
  if (!FActive) throw ETCPError(kServerNotActive);
  if (AContext == nullptr) throw ETCPError(kInvalidClientContext);
  std::lock_guard lock(AContext->socket_mutex);
  boost::system::error_code ec;
  asio::write(AContext->socket, asio::buffer(data, size), ec);
  if (ec) throw ETCPError("Send error: " + ec.message());
}

void TIndyTCPServer::SendToClient(TIdContext* AContext, const std::string& AData) {
  Send(AContext, AData.data(), AData.size());
}

void TIndyTCPServer::SendToClient(TIdContext* AContext, const std::vector<uint8_t>& AData) {
  Send(AContext, AData.data(), AData.size());
}

void TIndyTCPServer::SendToClient(TIdContext* AContext, std::istream& AStream) {
  if (!FActive) throw ETCPError(kServerNotActive);
  if (AContext == nullptr) throw ETCPError(kInvalidClientContext);
  const std::string data((std::istreambuf_iterator<char>(AStream)),
                         std::istreambuf_iterator<char>());
  Send(AContext, data.data(), data.size());
}

void TIndyTCPServer::Broadcast(const std::string& AData) {
  if (!FActive) throw ETCPError(kServerNotActive);
  std::lock_guard lock(FTCPServer->connections_mutex);
  for (auto& context : FTCPServer->connections) {
    if (!context->open) continue;
    try {
      Send(context.get(), AData.data(), AData.size());
    } catch (const ETCPError&) {
      // One failing client does not keep the others from their copy.
    }
  }
}

bool IsPortAvailable(int APort) {
  if (APort < 1 || APort > 65535) return false;
  bool available = false;
  {
    TIndyTCPServer server;
    try {
      server.Start(APort);
      server.Stop();
      available = true;
    } catch (const ETCPError&) {
    }
  }
  if (available) return true;
  // Knock once on the port, as the probe always has; any outcome is fine.
  asio::io_context io;
  tcp::socket socket(io);
  socket.async_connect(
      tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<uint16_t>(APort)),
      [](const boost::system::error_code&) {});
  io.run_for(kProbeConnectTimeout);
  boost::system::error_code ignored;
  socket.cancel(ignored);
  io.restart();
  io.run();
  socket.shutdown(tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
  return false;
}

std::string TestPortMessage(const std::string& port_text, const std::function<bool(int)>& probe) {
  const auto port = TryStrToInt(port_text);
  if (!port) return kTestPortNotANumber;
  const std::string number = std::to_string(*port);
  if (probe(*port)) return kTestPortAvailablePrefix + number + kTestPortAvailableSuffix;
  return kTestPortTakenPrefix + number + kTestPortTakenSuffix;
}

}  // namespace zarvo::setup
