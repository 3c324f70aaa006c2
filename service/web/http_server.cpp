// http_server.cpp - the listener and connections, on Boost.Beast/Asio.
//
// One io_context per thread, each run by its thread alone, so a connection
// lives on one thread and needs no strand. The listening sockets live on
// the first context; each accepted connection goes to the next context in
// turn. Connections are counted: up to the limit they are served, past it
// they get a short 503 answer, and past a second limit they are closed at
// once, so no burst can make the server queue work without bound.
#include "service/web/http_server.h"

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zarvo::service {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr char kBindInUse[] = "Could not bind socket. Address and port are already in use.";
constexpr char kBusyText[] = "Server busy, retry later.";
constexpr char kRetryAfterSeconds[] = "1";
constexpr char kMalformedText[] = "Malformed request.";
constexpr char kHeaderTooLargeText[] = "Request header too large.";
constexpr char kBodyTooLargeText[] = "Request body too large.";
constexpr char kHandlerFailedText[] = "Internal server error.";

// After accept fails (out of file descriptors or memory), wait this long
// before the next try, so ending connections can free what is missing
// instead of the listener spinning on the same error.
constexpr std::chrono::milliseconds kAcceptRetryPause{50};
// After a 4xx answer, what a client is still sending is read and dropped
// for at most this long and this much, so closing does not reset the
// connection before the client has read the answer.
constexpr std::chrono::milliseconds kDrainTime{1000};
constexpr size_t kDrainBytes = 1024 * 1024;

}  // namespace

struct HttpServer::Running {
  // Declared first so they outlive the connections the contexts destroy.
  std::atomic<size_t> connections{0};
  std::atomic<size_t> overload_answers{0};
  std::shared_ptr<HttpHandler> handler;
  HttpServerLimits limits;
  uint16_t bound_port = 0;
  size_t next_context = 0;  // used by the first context's thread only

  std::vector<std::unique_ptr<net::io_context>> contexts;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> keep_running;
  std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
  std::vector<std::unique_ptr<net::steady_timer>> accept_pauses;
  std::vector<std::thread> threads;

  Running(std::shared_ptr<HttpHandler> h, HttpServerLimits l) : handler(std::move(h)), limits(l) {
    for (unsigned i = 0; i < limits.threads; ++i) {
      contexts.push_back(std::make_unique<net::io_context>(1));
      keep_running.push_back(net::make_work_guard(*contexts.back()));
    }
  }

  net::io_context& NextContext() {
    net::io_context& context = *contexts[next_context];
    next_context = (next_context + 1) % contexts.size();
    return context;
  }
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, HttpServer::Running& server, bool overloaded)
      : stream_(std::move(socket)), server_(server), overloaded_(overloaded) {
    ++Counter();
  }
  ~Connection() { --Counter(); }

  void Start() {
    if (overloaded_) {
      response_.result(http::status::service_unavailable);
      response_.version(11);
      response_.set(http::field::retry_after, kRetryAfterSeconds);
      response_.set(http::field::content_type, "text/plain");
      response_.body() = kBusyText;
      Send();
      return;
    }
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.limits.max_header_bytes));
    parser_->body_limit(server_.limits.max_body_bytes);
    // One deadline for the whole request: trickling bytes does not extend it.
    stream_.expires_after(server_.limits.request_timeout);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

 private:
  std::atomic<size_t>& Counter() {
    return overloaded_ ? server_.overload_answers : server_.connections;
  }

  void OnRead(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset ||
        ec == net::error::eof) {
      Close();
      return;
    }
    if (ec) {
      if (ec == http::error::header_limit)
        Fail(http::status::request_header_fields_too_large, kHeaderTooLargeText);
      else if (ec == http::error::body_limit)
        Fail(http::status::payload_too_large, kBodyTooLargeText);
      else
        Fail(http::status::bad_request, kMalformedText);
      return;
    }
    const auto& req = parser_->get();
    HttpRequest request;
    request.method = std::string(req.method_string());
    request.target = std::string(req.target());
    for (const auto& field : req)
      request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    request.body = req.body();

    HttpResponse answer;
    try {
      server_.handler->Handle(request, answer);
    } catch (const std::exception&) {
      answer = HttpResponse{};
      answer.status = 500;
      answer.SetHeader("Content-Type", "text/plain");
      answer.body = kHandlerFailedText;
    }
    response_.version(req.version() == 10 ? 10 : 11);
    response_.result(static_cast<unsigned>(answer.status));
    if (!answer.reason.empty()) response_.reason(answer.reason);
    for (auto& [name, value] : answer.headers) response_.insert(name, value);
    response_.body() = std::move(answer.body);
    Send(req.method() == http::verb::head);
  }

  void Fail(http::status status, const char* text) {
    drain_ = true;
    response_.version(11);
    response_.result(status);
    response_.set(http::field::content_type, "text/plain");
    response_.body() = text;
    Send();
  }

  void Send(bool headers_only = false) {
    response_.keep_alive(false);
    response_.set(http::field::connection, "close");
    response_.prepare_payload();
    // A HEAD answer announces the length of the body it leaves out.
    if (headers_only) response_.body().clear();
    stream_.expires_after(server_.limits.request_timeout);
    http::async_write(stream_, response_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (!ec && self->drain_)
                          self->Drain();
                        else
                          self->Close();
                      });
  }

  void Drain() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kDrainTime);
    DrainMore();
  }

  void DrainMore() {
    stream_.async_read_some(net::buffer(scratch_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->drained_ += n;
                              if (ec || self->drained_ >= kDrainBytes)
                                self->Close();
                              else
                                self->DrainMore();
                            });
  }

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.socket().close(ignored);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> response_;
  HttpServer::Running& server_;
  const bool overloaded_;
  bool drain_ = false;
  size_t drained_ = 0;
  char scratch_[4096];
};

void StartConnection(tcp::socket socket, HttpServer::Running& server) {
  const bool overloaded = server.connections.load() >= server.limits.max_connections;
  if (overloaded && server.overload_answers.load() >= server.limits.max_overload_answers) {
    beast::error_code ignored;
    socket.close(ignored);
    return;
  }
  // Read and answer on the context the socket was accepted onto.
  auto executor = socket.get_executor();
  auto connection = std::make_shared<Connection>(std::move(socket), server, overloaded);
  net::post(executor, [connection] { connection->Start(); });
}

void Accept(tcp::acceptor& acceptor, net::steady_timer& pause, HttpServer::Running& server) {
  acceptor.async_accept(
      server.NextContext(), [&acceptor, &pause, &server](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
        if (ec) {
          pause.expires_after(kAcceptRetryPause);
          pause.async_wait([&acceptor, &pause, &server](beast::error_code wait_ec) {
            if (!wait_ec && acceptor.is_open()) Accept(acceptor, pause, server);
          });
          return;
        }
        StartConnection(std::move(socket), server);
        Accept(acceptor, pause, server);
      });
}

// Opens and binds one listening socket; false when the address family is
// not available on this machine.
bool Listen(HttpServer::Running& server, const tcp::endpoint& endpoint) {
  auto acceptor = std::make_unique<tcp::acceptor>(*server.contexts.front());
  beast::error_code ec;
  acceptor->open(endpoint.protocol(), ec);
  if (ec) return false;
  if (endpoint.address().is_v6()) acceptor->set_option(net::ip::v6_only(true), ec);
  // Lets a restarted service bind while old connections linger in
  // TIME_WAIT; Linux still refuses a second listener on the port.
  acceptor->set_option(net::socket_base::reuse_address(true), ec);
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
  server.acceptors.push_back(std::move(acceptor));
  server.accept_pauses.push_back(std::make_unique<net::steady_timer>(*server.contexts.front()));
  return true;
}

}  // namespace

HttpServer::HttpServer(std::shared_ptr<HttpHandler> handler, HttpServerLimits limits)
    : handler_(std::move(handler)), limits_(limits) {
  if (limits_.threads == 0) limits_.threads = std::max(1u, std::thread::hardware_concurrency());
}

HttpServer::~HttpServer() {
  Deactivate();
}

void HttpServer::ClearBindings() {
  std::lock_guard lock(mutex_);
  has_port_ = false;
  port_ = 0;
}

void HttpServer::SetPort(uint16_t port) {
  std::lock_guard lock(mutex_);
  port_ = port;
  has_port_ = true;
}

void HttpServer::Activate() {
  std::lock_guard lock(mutex_);
  if (running_) return;
  auto running = std::make_unique<Running>(handler_, limits_);
  Listen(*running, tcp::endpoint(net::ip::address_v4::any(), port_));
  // IPv6 on the same port (the one just bound when port 0 was asked for).
  Listen(*running, tcp::endpoint(net::ip::address_v6::any(), running->bound_port));
  for (size_t i = 0; i < running->acceptors.size(); ++i)
    Accept(*running->acceptors[i], *running->accept_pauses[i], *running);
  for (auto& context : running->contexts)
    running->threads.emplace_back([c = context.get()] { c->run(); });
  running_ = std::move(running);
}

void HttpServer::Deactivate() {
  std::unique_ptr<Running> running;
  {
    std::lock_guard lock(mutex_);
    running = std::move(running_);
  }
  if (!running) return;
  for (auto& context : running->contexts) context->stop();
  for (auto& t : running->threads) t.join();
  // The threads are gone: what is left is closed from here, acceptors
  // first, then every connection with the context that holds it.
  for (auto& acceptor : running->acceptors) {
    beast::error_code ignored;
    acceptor->close(ignored);
  }
}

bool HttpServer::Active() const {
  std::lock_guard lock(mutex_);
  return running_ != nullptr;
}

uint16_t HttpServer::BoundPort() const {
  std::lock_guard lock(mutex_);
  return running_ ? running_->bound_port : 0;
}

}  // namespace zarvo::service
