// http_server.cpp - the listener and connections, on Boost.Beast/Asio.
//
// One worker per thread, each with its own io_context, run by that thread
// alone, and its own handle on every listening socket: a worker accepts,
// reads, answers and closes its connections itself, with no hand-over
// between threads and no strand. Deadlines are kept per connection and
// enforced by one periodic sweep per worker rather than a timer per
// request. Connections are counted: up to the limit they are served, past
// it they get a short 503 answer, and past a second limit they are closed
// at once, so no burst can make the server queue work without bound.
#include "service/http/http_server.h"

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/socket_handles.h"
#include "service/http/http_wire.h"

namespace zarvo::service {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Executor = net::io_context::executor_type;
using Socket = net::basic_stream_socket<tcp, Executor>;
using Acceptor = net::basic_socket_acceptor<tcp, Executor>;
using Timer = net::basic_waitable_timer<std::chrono::steady_clock,
                                        net::wait_traits<std::chrono::steady_clock>, Executor>;
using Clock = std::chrono::steady_clock;

constexpr char kBindInUse[] = "Could not bind socket. Address and port are already in use.";

// After accept fails (out of file descriptors or memory), wait this long
// before the next try, so ending connections can free what is missing
// instead of the listener spinning on the same error.
constexpr std::chrono::milliseconds kAcceptRetryPause{50};
// After a 4xx answer, what a client is still sending is read and dropped
// for at most this long and this much, so closing does not reset the
// connection before the client has read the answer.
constexpr std::chrono::milliseconds kDrainTime{1000};
constexpr size_t kDrainBytes = 1024 * 1024;
// The deadline sweep runs this often (or at a quarter of the time-out when
// that is shorter); a deadline is enforced at most this much late.
constexpr std::chrono::milliseconds kLongestSweep{250};
constexpr std::chrono::milliseconds kShortestSweep{10};

class Connection;

// Connections of one worker, linked through the connections themselves.
struct ConnectionList {
  Connection* first = nullptr;
};

struct Worker {
  // Declared before the context, whose destruction ends the connections.
  ConnectionList connections;
  net::io_context context{1};
  std::vector<std::unique_ptr<Acceptor>> acceptors;
  std::vector<std::unique_ptr<Timer>> accept_pauses;
  std::unique_ptr<Timer> sweep;
  net::executor_work_guard<Executor> keep_running{context.get_executor()};
};

}  // namespace

struct HttpServer::Running {
  // Declared first so they outlive the connections the workers end.
  std::atomic<size_t> connections{0};
  std::atomic<size_t> overload_answers{0};
  std::shared_ptr<HttpHandler> handler;
  // Put on the answers the server makes itself, as the handler asks.
  HttpHeaders own_answer_headers;
  HttpServerLimits limits;
  uint16_t bound_port = 0;
  // False where the system gives no second handle on a listening socket:
  // the first worker then accepts for all and hands each connection to
  // the next worker in turn.
  bool shared_listeners = true;
  size_t next_worker = 0;  // used by the first worker's thread only
  std::vector<std::unique_ptr<Worker>> workers;
  std::vector<std::thread> threads;

  Running(std::shared_ptr<HttpHandler> h, HttpServerLimits l)
      : handler(std::move(h)), own_answer_headers(handler->HeadersOnEveryAnswer()), limits(l) {
    for (unsigned i = 0; i < limits.threads; ++i) workers.push_back(std::make_unique<Worker>());
  }
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Socket socket, Worker& worker, HttpServer::Running& server, bool overloaded)
      : FSocket(std::move(socket)), FWorker(worker), FServer(server), FOverloaded(overloaded) {
    ++Counter();
    FNext = FWorker.connections.first;
    if (FNext != nullptr) FNext->FPrev = this;
    FWorker.connections.first = this;
  }
  ~Connection() {
    if (FPrev != nullptr)
      FPrev->FNext = FNext;
    else
      FWorker.connections.first = FNext;
    if (FNext != nullptr) FNext->FPrev = FPrev;
    --Counter();
  }

  void Start() {
    if (FOverloaded) {
      wire::MakeBusyAnswer(FResponse, FServer.own_answer_headers);
      Send();
      return;
    }
    FParser.emplace();
    wire::ApplyLimits(*FParser, FServer.limits);
    // One deadline for the whole request: trickling bytes does not extend it.
    FDeadline = Clock::now() + FServer.limits.request_timeout;
    http::async_read(
        FSocket, FBuffer, *FParser,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  // Called by the sweep: past its deadline, the connection is closed and
  // its pending operation ends with an error.
  void CloseIfLate(Clock::time_point now) {
    if (now >= FDeadline) Close();
  }
  Connection* Next() const { return FNext; }

 private:
  std::atomic<size_t>& Counter() {
    return FOverloaded ? FServer.overload_answers : FServer.connections;
  }

  void OnRead(beast::error_code ec) {
    if (wire::EndsWithoutAnswer(ec) || !FSocket.is_open()) {
      Close();
      return;
    }
    if (ec) {
      FDrain = true;
      wire::MakeReadFailureAnswer(FResponse, ec, FServer.own_answer_headers);
      Send();
      return;
    }
    wire::MakeHandlerAnswer(FResponse, *FServer.handler, FParser->get(),
                            FServer.own_answer_headers);
    Send(FParser->get().method() == http::verb::head);
  }

  void Send(bool headers_only = false) {
    wire::PrepareToSend(FResponse, headers_only);
    FDeadline = Clock::now() + FServer.limits.request_timeout;
    http::async_write(FSocket, FResponse,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (!ec && self->FDrain)
                          self->Drain();
                        else
                          self->Close();
                      });
  }

  void Drain() {
    beast::error_code ignored;
    FSocket.shutdown(tcp::socket::shutdown_send, ignored);
    FDeadline = Clock::now() + kDrainTime;
    FBuffer.clear();
    DrainMore();
  }

  void DrainMore() {
    FSocket.async_read_some(FBuffer.prepare(4096),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->FDrained += n;
                              if (ec || self->FDrained >= kDrainBytes)
                                self->Close();
                              else
                                self->DrainMore();
                            });
  }

  // The request has been read whole (or is being dropped), so a plain
  // close ends the connection with a FIN.
  void Close() {
    if (!FSocket.is_open()) return;
    beast::error_code ignored;
    FSocket.close(ignored);
  }

  Socket FSocket;
  beast::flat_buffer FBuffer;
  std::optional<wire::RequestParser> FParser;
  wire::Response FResponse;
  Worker& FWorker;
  HttpServer::Running& FServer;
  const bool FOverloaded;
  bool FDrain = false;
  size_t FDrained = 0;
  Clock::time_point FDeadline = Clock::time_point::max();
  Connection* FPrev = nullptr;
  Connection* FNext = nullptr;
};

void StartConnection(Socket socket, Worker& worker, HttpServer::Running& server) {
  const bool overloaded = server.connections.load() >= server.limits.max_connections;
  if (overloaded && server.overload_answers.load() >= server.limits.max_overload_answers) {
    beast::error_code ignored;
    socket.close(ignored);
    return;
  }
  std::make_shared<Connection>(std::move(socket), worker, server, overloaded)->Start();
}

// Where a connection accepted by `worker` is served.
Worker& ServingWorker(Worker& worker, HttpServer::Running& server) {
  if (server.shared_listeners) return worker;
  Worker& next = *server.workers[server.next_worker];
  server.next_worker = (server.next_worker + 1) % server.workers.size();
  return next;
}

void Accept(Acceptor& acceptor, Timer& pause, Worker& worker, HttpServer::Running& server) {
  Worker& serving = ServingWorker(worker, server);
  acceptor.async_accept(serving.context, [&acceptor, &pause, &worker, &serving, &server](
                                             beast::error_code ec, Socket socket) {
    if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
    if (ec) {
      pause.expires_after(kAcceptRetryPause);
      pause.async_wait([&acceptor, &pause, &worker, &server](beast::error_code wait_ec) {
        if (!wait_ec && acceptor.is_open()) Accept(acceptor, pause, worker, server);
      });
      return;
    }
    if (&serving == &worker) {
      StartConnection(std::move(socket), worker, server);
    } else {
      // A connection belongs to its worker's thread from the start.
      net::post(serving.context, [socket = std::move(socket), &serving, &server]() mutable {
        StartConnection(std::move(socket), serving, server);
      });
    }
    Accept(acceptor, pause, worker, server);
  });
}

void Sweep(Worker& worker, std::chrono::milliseconds every) {
  worker.sweep->expires_after(every);
  worker.sweep->async_wait([&worker, every](beast::error_code ec) {
    if (ec) return;
    const auto now = Clock::now();
    // Closing only ends the pending operation; the connection leaves the
    // list later, from its own handler, so walking on is safe.
    for (Connection* c = worker.connections.first; c != nullptr; c = c->Next()) c->CloseIfLate(now);
    Sweep(worker, every);
  });
}

// Opens and binds one listening socket on the first worker and gives every
// other worker a handle on it; false when the address family is not
// available on this machine.
bool Listen(HttpServer::Running& server, const tcp::endpoint& endpoint) {
  Worker& first = *server.workers.front();
  auto acceptor = std::make_unique<Acceptor>(first.context);
  beast::error_code ec;
  acceptor->open(endpoint.protocol(), ec);
  if (ec) return false;
  if (endpoint.address().is_v6()) acceptor->set_option(net::ip::v6_only(true), ec);
  // Rebinding past TIME_WAIT, but never sharing the port with another
  // program (see socket_handles.h).
  platform::PrepareListeningSocket(static_cast<std::intptr_t>(acceptor->native_handle()));
  acceptor->bind(endpoint, ec);
  if (ec == net::error::address_in_use || ec == net::error::access_denied)
    throw std::runtime_error(
        ec == net::error::address_in_use ? kBindInUse : "Could not bind socket: " + ec.message());
  if (ec) {
    if (endpoint.address().is_v6()) return false;  // no usable IPv6
    throw std::runtime_error("Could not bind socket: " + ec.message());
  }
  // The system's largest backlog: bursts of new connections wait in the
  // kernel for the moment it takes to accept them.
  acceptor->listen(net::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error("Could not listen: " + ec.message());
  server.bound_port = acceptor->local_endpoint().port();

  for (size_t i = 1; i < server.workers.size(); ++i) {
    Worker& worker = *server.workers[i];
    const auto handle =
        server.limits.share_listening_sockets
            ? platform::DuplicateSocketHandle(static_cast<std::intptr_t>(acceptor->native_handle()))
            : std::intptr_t{-1};
    if (handle < 0) {
      server.shared_listeners = false;
      break;
    }
    auto copy = std::make_unique<Acceptor>(worker.context);
    copy->assign(endpoint.protocol(), static_cast<Acceptor::native_handle_type>(handle), ec);
    if (ec) throw std::runtime_error("Could not listen: " + ec.message());
    worker.acceptors.push_back(std::move(copy));
    worker.accept_pauses.push_back(std::make_unique<Timer>(worker.context));
  }
  first.acceptors.push_back(std::move(acceptor));
  first.accept_pauses.push_back(std::make_unique<Timer>(first.context));
  return true;
}

}  // namespace

HttpServer::HttpServer(std::shared_ptr<HttpHandler> handler, HttpServerLimits limits)
    : FHandler(std::move(handler)), FLimits(limits) {
  if (FLimits.threads == 0) FLimits.threads = std::max(1u, std::thread::hardware_concurrency());
}

HttpServer::~HttpServer() {
  Deactivate();
}

void HttpServer::SetPort(uint16_t port) {
  std::lock_guard lock(FMutex);
  FPort = port;
}

void HttpServer::Activate() {
  std::lock_guard lock(FMutex);
  if (FRunning) return;
  auto running = std::make_unique<Running>(FHandler, FLimits);
  Listen(*running, tcp::endpoint(net::ip::address_v4::any(), FPort));
  // IPv6 on the same port (the one just bound when port 0 was asked for).
  Listen(*running, tcp::endpoint(net::ip::address_v6::any(), running->bound_port));
  const auto sweep_every =
      std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(FLimits.request_timeout / 4),
                 kShortestSweep, kLongestSweep);
  for (auto& worker : running->workers) {
    for (size_t i = 0; i < worker->acceptors.size(); ++i)
      Accept(*worker->acceptors[i], *worker->accept_pauses[i], *worker, *running);
    worker->sweep = std::make_unique<Timer>(worker->context);
    Sweep(*worker, sweep_every);
  }
  for (auto& worker : running->workers)
    running->threads.emplace_back([w = worker.get()] { w->context.run(); });
  FRunning = std::move(running);
}

void HttpServer::Deactivate() {
  std::unique_ptr<Running> running;
  {
    std::lock_guard lock(FMutex);
    running = std::move(FRunning);
  }
  if (!running) return;
  for (auto& worker : running->workers) worker->context.stop();
  for (auto& t : running->threads) t.join();
  // The threads are gone: the listening handles are closed from here, and
  // every connection ends with the context that holds it.
  for (auto& worker : running->workers) {
    for (auto& acceptor : worker->acceptors) {
      beast::error_code ignored;
      acceptor->close(ignored);
    }
  }
}

bool HttpServer::Active() const {
  std::lock_guard lock(FMutex);
  return FRunning != nullptr;
}

uint16_t HttpServer::BoundPort() const {
  std::lock_guard lock(FMutex);
  return FRunning ? FRunning->bound_port : 0;
}

}  // namespace zarvo::service
