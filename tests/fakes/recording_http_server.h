// recording_http_server.h - a tiny HTTP receiver for upload tests.
//
// Listens on 127.0.0.1, port 0, and records every request exactly as it
// arrived (request line, headers, body), then answers as the test's script
// says: a status with a body, nothing at all while the connection stays
// open, a closed connection, a connection reset as when the receiver is
// killed, raw bytes, or a body that never ends. The
// script runs on the server's thread, one request at a time. Stopping
// closes every connection and joins the thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarvo::fakes {

struct RecordedRequest {
  std::string head;          // request line and headers as received, up to the blank line
  std::string request_line;  // without its CR LF
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::string Method() const;
  std::string Target() const;
  // The first header of that name, compared without regard to case.
  std::optional<std::string> Header(std::string_view name) const;
};

struct ScriptedReply {
  enum class Kind { Status, NeverAnswer, Close, Reset, Raw, EndlessBody };
  Kind kind = Kind::Status;
  int status = 200;
  std::string body;
  std::string raw;

  static ScriptedReply Answer(int status, std::string body = "ok");
  // Keeps the connection open and silent until the server stops.
  static ScriptedReply NeverAnswer();
  // Closes the connection without a byte.
  static ScriptedReply Close();
  // Resets the connection without a byte, as the system does for a
  // receiver killed in the middle of a request.
  static ScriptedReply Reset();
  // Writes `bytes` and keeps the connection open until the server stops.
  static ScriptedReply Raw(std::string bytes);
  // A 200 whose body goes on for as long as the client reads.
  static ScriptedReply EndlessBody();
};

class RecordingHttpServer {
 public:
  // Sees each request and its index (0 for the first).
  using Script = std::function<ScriptedReply(const RecordedRequest&, size_t index)>;

  // Without a script every request is answered 200 "ok".
  explicit RecordingHttpServer(Script script = {});
  ~RecordingHttpServer();
  RecordingHttpServer(const RecordingHttpServer&) = delete;
  RecordingHttpServer& operator=(const RecordingHttpServer&) = delete;

  uint16_t Port() const;
  // "http://127.0.0.1:<port>"
  std::string BaseURL() const;

  std::vector<RecordedRequest> Requests() const;
  size_t RequestCount() const;
  // Waits (real time) until at least `n` requests have arrived.
  bool WaitForRequests(size_t n,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  class Impl;
  std::unique_ptr<Impl> FImpl;
};

}  // namespace zarvo::fakes
