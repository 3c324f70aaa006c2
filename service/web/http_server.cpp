// http_server.cpp - the listener and connections, on Boost.Beast/Asio.
#include "service/web/http_server.h"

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

}  // namespace

struct HttpServer::Running {
  // Declared first so it outlives the connections the io_context destroys.
  std::atomic<size_t> connections{0};
  std::shared_ptr<HttpHandler> handler;
  HttpServerLimits limits;
  net::io_context ioc;
  std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
  std::vector<std::thread> threads;
  uint16_t bound_port = 0;

  Running(std::shared_ptr<HttpHandler> h, HttpServerLimits l)
      : handler(std::move(h)), limits(l), ioc(static_cast<int>(l.threads)) {}
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, HttpServer::Running& server, bool overloaded)
      : stream_(std::move(socket)), server_(server), overloaded_(overloaded) {
    ++server_.connections;
  }
  ~Connection() { --server_.connections; }

  void Start() {
    if (overloaded_) {
      auto& res = response_;
      res.result(http::status::service_unavailable);
      res.version(11);
      res.set(http::field::retry_after, "1");
      res.set(http::field::content_type, "text/plain");
      res.body() = "Server busy, retry later.";
      Send();
      return;
    }
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.limits.max_header_bytes));
    parser_->body_limit(server_.limits.max_body_bytes);
    stream_.expires_after(server_.limits.request_timeout);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

 private:
  void OnRead(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset) {
      Close();
      return;
    }
    if (ec) {
      if (ec == http::error::header_limit)
        Fail(http::status::request_header_fields_too_large, "Request header too large.");
      else if (ec == http::error::body_limit)
        Fail(http::status::payload_too_large, "Request body too large.");
      else
        Fail(http::status::bad_request, "Malformed request.");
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
    } catch (const std::exception& e) {
      answer = HttpResponse{};
      answer.status = 500;
      answer.body = e.what();
    }
    response_.version(req.version() == 10 ? 10 : 11);
    response_.result(static_cast<unsigned>(answer.status));
    if (!answer.reason.empty()) response_.reason(answer.reason);
    for (auto& [name, value] : answer.headers) response_.insert(name, value);
    response_.body() = std::move(answer.body);
    Send();
  }

  void Fail(http::status status, const char* text) {
    response_.version(11);
    response_.result(status);
    response_.set(http::field::content_type, "text/plain");
    response_.body() = text;
    Send();
  }

  void Send() {
    response_.keep_alive(false);
    response_.set(http::field::connection, "close");
    response_.prepare_payload();
    stream_.expires_after(server_.limits.request_timeout);
    http::async_write(
        stream_, response_,
        [self = shared_from_this()](beast::error_code, std::size_t) { self->Close(); });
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
  bool overloaded_;
};

void Accept(tcp::acceptor& acceptor, HttpServer::Running& server) {
  acceptor.async_accept(
      net::make_strand(server.ioc), [&acceptor, &server](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
        if (!ec) {
          const bool overloaded = server.connections.load() >= server.limits.max_connections;
          std::make_shared<Connection>(std::move(socket), server, overloaded)->Start();
        }
        Accept(acceptor, server);
      });
}

// Opens and binds one listening socket; false when the address family is
// not available on this machine.
bool Listen(HttpServer::Running& server, const tcp::endpoint& endpoint) {
  auto acceptor = std::make_unique<tcp::acceptor>(server.ioc);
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
  acceptor->listen(net::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error("Could not listen: " + ec.message());
  server.bound_port = acceptor->local_endpoint().port();
  server.acceptors.push_back(std::move(acceptor));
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
  for (auto& acceptor : running->acceptors) Accept(*acceptor, *running);
  for (unsigned i = 0; i < limits_.threads; ++i)
    running->threads.emplace_back([r = running.get()] { r->ioc.run(); });
  running_ = std::move(running);
}

void HttpServer::Deactivate() {
  std::unique_ptr<Running> running;
  {
    std::lock_guard lock(mutex_);
    running = std::move(running_);
  }
  if (!running) return;
  net::post(running->ioc, [r = running.get()] {
    for (auto& acceptor : r->acceptors) {
      beast::error_code ignored;
      acceptor->close(ignored);
    }
  });
  running->ioc.stop();
  for (auto& t : running->threads) t.join();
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
