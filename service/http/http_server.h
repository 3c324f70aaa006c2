// http_server.h - the service's local HTTP server.
//
// Listens on one port on every local IPv4 address and, where the system has
// IPv6, every IPv6 address. Plain HTTP/1.1; every answer closes its
// connection. Requests are read with size limits and one deadline for the
// whole request, so a slow, half-open or oversized client cannot hold the
// server; a malformed request gets a 4xx answer. Past the connection limit
// a new client is answered 503 with "Retry-After: 1" at once instead of
// waiting in an unbounded queue.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "service/http/http_message.h"

namespace zarvo::service {

struct HttpServerLimits {
  // Connections being read or answered at once. A page polls on a new
  // connection every 50 ms and each lives for well under a millisecond, so
  // this leaves room for hundreds of pages and for short bursts, while
  // the process stays far from the usual limit of 1024 open files.
  size_t max_connections = 512;
  // Overload answers being written at once; past this a new connection is
  // closed without one (the machine is then out of sockets or memory).
  size_t max_overload_answers = 256;
  size_t max_header_bytes = 8 * 1024;
  size_t max_body_bytes = 64 * 1024;
  // For the whole request, and again for writing the answer.
  std::chrono::milliseconds request_timeout{5000};
  unsigned threads = 0;  // 0: one per processor
  // Each thread accepts on its own handle of the listening socket where
  // the system allows; off, the first thread accepts for all and hands
  // connections on (what other systems get; tests use it to cover that).
  bool share_listening_sockets = true;
};

class HttpServer {
 public:
  explicit HttpServer(std::shared_ptr<HttpHandler> handler, HttpServerLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // The port the next activation binds (0: any free one).
  void SetPort(uint16_t port);
  // Starts listening; throws std::runtime_error when the port cannot be
  // bound (another program holds it). Does nothing when already active.
  void Activate();
  // Stops listening and drops every open connection.
  void Deactivate();
  bool Active() const;
  // The port actually bound (useful after binding port 0).
  uint16_t BoundPort() const;

  // The listening state of one activation (internal).
  struct Running;

 private:
  std::shared_ptr<HttpHandler> FHandler;
  HttpServerLimits FLimits;
  mutable std::mutex FMutex;
  uint16_t FPort = 0;
  std::unique_ptr<Running> FRunning;
};

}  // namespace zarvo::service
