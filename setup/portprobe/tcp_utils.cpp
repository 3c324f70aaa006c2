// tcp_utils.cpp - TIndyTCPServer on Boost.Asio, IsPortAvailable and the Test Port answer.
//
// The listening sockets are opened, bound and put to listening by hand:
// Asio's convenience constructor would set SO_REUSEADDR, which lets a
// second listener share a port on some systems and so hides a taken port
// (the Windows port adds SO_EXCLUSIVEADDRUSE for the same reason).
// Accepting runs on one thread with an io_context of its own; each accepted
// connection gets its own io_context and thread, which waits for input in
// slices of 10 ms so that Stop ends it promptly. Only that thread ever
// touches the connection's socket: a send from any other thread is queued
// for it and waited for, and a broadcast queues on every connection before
// it waits, holding no lock that accepting needs.
#include "setup/portprobe/tcp_utils.h"

#include <boost/asio.hpp>
#include <chrono>
#include <deque>
#include <future>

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

std::string SendError(const boost::system::error_code& ec) {
  return "Send error: " + ec.message();
}

}  // namespace

// One send waiting for the connection's thread.
struct PendingSend {
  std::string data;
  std::promise<boost::system::error_code> written;
};

using PendingSends = std::deque<std::shared_ptr<PendingSend>>;

class TIdContext {
 public:
  asio::io_context io;
  tcp::socket socket{io};  // used by the connection's own thread only
  std::string input;       // received, not yet handed out as lines
  std::atomic<bool> open{true};
  std::atomic<bool> finished{false};
  std::thread thread;

  const std::atomic<bool>* stopping = nullptr;  // the listener's
  std::mutex outbox_mutex;
  bool accepting_sends = true;
  PendingSends outbox;
};

namespace {

// The connection whose thread this is, if any.
thread_local TIdContext* tls_connection = nullptr;

// On the connection's own thread: writes `data`, in slices of the input
// wait so that Stop also ends a write to a client that has stopped reading.
boost::system::error_code Write(TIdContext& c, const std::string& data) {
  boost::system::error_code result;
  bool done = false;
  asio::async_write(c.socket, asio::buffer(data), [&](const boost::system::error_code& ec, size_t) {
    result = ec;
    done = true;
  });
  while (!done) {
    c.io.restart();
    c.io.run_for(kInputWait);
    if (!done && *c.stopping) {
      boost::system::error_code ignored;
      c.socket.cancel(ignored);
      c.io.restart();
      c.io.run();
    }
  }
  return result;
}

// On the connection's own thread: writes what other threads queued.
void FlushOutbox(TIdContext& c) {
  for (;;) {
    std::shared_ptr<PendingSend> pending;
    {
      std::lock_guard lock(c.outbox_mutex);
      if (c.outbox.empty()) return;
      pending = std::move(c.outbox.front());
      c.outbox.pop_front();
    }
    pending->written.set_value(Write(c, pending->data));
  }
}

// Hands `data` to the connection's thread; a connection that has ended
// answers at once with an error.
std::future<boost::system::error_code> Queue(TIdContext& c, std::string data) {
  auto pending = std::make_shared<PendingSend>();
  pending->data = std::move(data);
  auto written = pending->written.get_future();
  std::lock_guard lock(c.outbox_mutex);
  if (c.accepting_sends)
    c.outbox.push_back(std::move(pending));
  else
    pending->written.set_value(asio::error::not_connected);
  return written;
}

// Sends on `c`: written at once when this is its own thread, otherwise
// queued for it and waited for. A connection thread that waits keeps
// writing what is queued for itself, so two connections sending to each
// other from their events do not wait for each other forever.
boost::system::error_code SendOn(TIdContext& c, std::string data) {
  if (tls_connection == &c) {
    FlushOutbox(c);  // what others queued first
    return Write(c, data);
  }
  auto written = Queue(c, std::move(data));
  while (written.wait_for(kInputWait) != std::future_status::ready)
    if (tls_connection != nullptr) FlushOutbox(*tls_connection);
  return written.get();
}

}  // namespace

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
  c->stopping = &listener->stopping;
  tls_connection = c.get();
  if (OnClientConnect) OnClientConnect(*this, *c);
  char buffer[4096];
  while (!listener->stopping && c->open) {
    if (OnClientExecute) OnClientExecute(*this, *c);
    FlushOutbox(*c);
    if (c->input.find('\n') == std::string::npos) {
      bool readable = false;
      c->socket.async_wait(tcp::socket::wait_read,
                           [&readable](const boost::system::error_code& ec) { readable = !ec; });
      c->io.restart();
      c->io.run_for(kInputWait);
      if (!c->io.stopped()) {
        boost::system::error_code ignored;
        c->socket.cancel(ignored);
        c->io.run();
      }
      if (readable) {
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
    // Sends that arrive from now on fail at once; those still queued fail.
    std::lock_guard lock(c->outbox_mutex);
    c->accepting_sends = false;
    for (auto& pending : c->outbox) pending->written.set_value(asio::error::not_connected);
    c->outbox.clear();
  }
  boost::system::error_code ignored;
  c->socket.shutdown(tcp::socket::shutdown_both, ignored);
  c->socket.close(ignored);
  c->finished = true;
}

void TIndyTCPServer::Send(TIdContext* AContext, std::string data) {
  if (!FActive) throw ETCPError(kServerNotActive);
  if (AContext == nullptr) throw ETCPError(kInvalidClientContext);
  const auto ec = SendOn(*AContext, std::move(data));
  if (ec) throw ETCPError(SendError(ec));
}

void TIndyTCPServer::SendToClient(TIdContext* AContext, const std::string& AData) {
  Send(AContext, AData);
}

void TIndyTCPServer::SendToClient(TIdContext* AContext, const std::vector<uint8_t>& AData) {
  Send(AContext, std::string(AData.begin(), AData.end()));
}

void TIndyTCPServer::SendToClient(TIdContext* AContext, std::istream& AStream) {
  if (!FActive) throw ETCPError(kServerNotActive);
  if (AContext == nullptr) throw ETCPError(kInvalidClientContext);
  Send(AContext,
       std::string((std::istreambuf_iterator<char>(AStream)), std::istreambuf_iterator<char>()));
}

void TIndyTCPServer::Broadcast(const std::string& AData) {
  if (!FActive) throw ETCPError(kServerNotActive);
  // The list is copied, not held: a client that stops reading must not
  // keep new connections from being accepted.
  std::list<std::shared_ptr<TIdContext>> connections;
  {
    std::lock_guard lock(FTCPServer->connections_mutex);
    connections = FTCPServer->connections;
  }
  // Queued on every connection first, so that the writes run side by side;
  // a failing client does not keep the others from their copy.
  std::vector<std::future<boost::system::error_code>> written;
  for (auto& context : connections) {
    if (!context->open) continue;
    if (tls_connection == context.get())
      SendOn(*context, AData);
    else
      written.push_back(Queue(*context, AData));
  }
  for (auto& w : written)
    while (w.wait_for(kInputWait) != std::future_status::ready)
      if (tls_connection != nullptr) FlushOutbox(*tls_connection);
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
