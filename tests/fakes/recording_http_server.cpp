// recording_http_server.cpp - the upload tests' HTTP receiver on Asio.
//
// Everything network-side runs on one io thread; the recorded requests are
// shared with the test under a mutex. Connections the script keeps open are
// held by the server until it stops.
#include "tests/fakes/recording_http_server.h"

#include <boost/asio.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/text/text.h"

namespace zarvo::fakes {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// The blank line that ends a request head; async_read_until stops once it has arrived.
constexpr char kHeadEnd[] = "\r\n\r\n";
// EndlessBody sends this many 'x' bytes again and again.
constexpr size_t kEndlessChunk = 64 * 1024;

// The first line is the request line. Each line after it, up to the blank line, splits at its
// first colon: "Host: a:1" gives ("Host", "a:1"). Leading spaces leave the value, the name stays
// as sent, and lines without a colon are dropped.
RecordedRequest ParseHead(std::string head) {
  RecordedRequest request;
  request.head = std::move(head);
  size_t line_end = request.head.find("\r\n");
  request.request_line = request.head.substr(0, line_end);
  size_t pos = line_end + 2;
  while (pos < request.head.size()) {
    const size_t end = request.head.find("\r\n", pos);
    if (end == std::string::npos || end == pos) break;
    const std::string line = request.head.substr(pos, end - pos);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      request.headers.emplace_back(line.substr(0, colon), value);
    }
    pos = end + 2;
  }
  return request;
}

// Any code not listed gets the reason "Status"; clients that read only the code see no difference.
std::string ReasonText(int status) {
  switch (status) {
    case 200: return "OK";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

std::string RecordedRequest::Method() const {
  // The text before the first space, or the whole line when there is none.
  return request_line.substr(0, request_line.find(' '));
}

// The text between the first and last space: "GET /a b HTTP/1.1" gives "/a b". Fewer than two
// spaces give an empty target.
std::string RecordedRequest::Target() const {
  const size_t first = request_line.find(' ');
  const size_t last = request_line.rfind(' ');
  if (first == std::string::npos || last <= first) return {};
  return request_line.substr(first + 1, last - first - 1);
}

std::optional<std::string> RecordedRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (text::EqualsIgnoreAsciiCase(n, name)) return v;
  return std::nullopt;
}

ScriptedReply ScriptedReply::Answer(int status, std::string body) {
  ScriptedReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

// Only Answer sets status and body; the other kinds leave them at their defaults.
ScriptedReply ScriptedReply::NeverAnswer() {
  ScriptedReply reply;
  reply.kind = Kind::NeverAnswer;
  return reply;
}

ScriptedReply ScriptedReply::Close() {
  ScriptedReply reply;
  reply.kind = Kind::Close;
  return reply;
}

ScriptedReply ScriptedReply::Reset() {
  ScriptedReply reply;
  reply.kind = Kind::Reset;
  return reply;
}

ScriptedReply ScriptedReply::Raw(std::string bytes) {
  ScriptedReply reply;
  reply.kind = Kind::Raw;
  reply.raw = std::move(bytes);
  return reply;
}

ScriptedReply ScriptedReply::EndlessBody() {
  ScriptedReply reply;
  reply.kind = Kind::EndlessBody;
  return reply;
}

// Owns the io context, acceptor, sessions and io thread. Only FRequests is touched from both
// sides, under FMutex.
class RecordingHttpServer::Impl {
 public:
  // Bind, listen and the first accept all happen before the thread starts. Port is fixed and
  // connections are taken once this returns; asio throws here if binding fails.
  explicit Impl(Script script) : FScript(std::move(script)), FAcceptor(FIo) {
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), 0);
    FAcceptor.open(endpoint.protocol());
    FAcceptor.bind(endpoint);
    FAcceptor.listen(net::socket_base::max_listen_connections);
    FPort = FAcceptor.local_endpoint().port();
    Accept();
    FThread = std::thread([this] { FIo.run(); });
  }

  // stop makes run return without running the handlers still pending; they release their sessions
  // when FIo is destroyed.
  ~Impl() {
    FIo.stop();
    FThread.join();
    // The io thread is gone: closing the held connections races nothing.
    FSessions.clear();
  }

  uint16_t FPort = 0;
  // Mutable so the const readers on the test's side can lock it.
  mutable std::mutex FMutex;
  // Notified after every recorded request; WaitForRequests sleeps on it.
  mutable std::condition_variable FArrived;
  std::vector<RecordedRequest> FRequests;

 private:
  // `buffer` holds bytes read but not yet used, since a read may go past the head. `endless` keeps
  // the repeated chunk alive while it is written.
  struct Session {
    explicit Session(net::io_context& io) : socket(io) {}
    tcp::socket socket;
    std::string buffer;
    std::string endless;
  };

  // Every accepted session is kept in FSessions, so a connection the script leaves silent stays
  // open after its handlers end. An accept error, as when the server stops, ends accepting.
  void Accept() {
    auto session = std::make_shared<Session>(FIo);
    FAcceptor.async_accept(session->socket, [this, session](boost::system::error_code ec) {
      if (ec) return;
      FSessions.push_back(session);
      ReadHead(session);
      Accept();
    });
  }

  // head_size counts up to and including the blank line; anything read beyond it stays in the
  // buffer as the start of the body. Without Content-Length the body is empty.
  void ReadHead(std::shared_ptr<Session> session) {
    net::async_read_until(session->socket, net::dynamic_buffer(session->buffer), kHeadEnd,
                          [this, session](boost::system::error_code ec, size_t head_size) {
                            if (ec) return;
                            RecordedRequest request =
                                ParseHead(session->buffer.substr(0, head_size));
                            session->buffer.erase(0, head_size);
                            size_t length = 0;
                            if (auto value = request.Header("Content-Length"))
                              length = std::stoul(*value);
                            ReadBody(session, std::move(request), length);
                          });
  }

  void ReadBody(std::shared_ptr<Session> session, RecordedRequest request, size_t length) {
    // Takes the body from buffered bytes once there are enough, else reads at least one more byte
    // and tries again. With Content-Length 10 and 4 bytes buffered, it reads until 10 are there. A
    // read error drops the request unrecorded.
    if (session->buffer.size() >= length) {
      request.body = session->buffer.substr(0, length);
      session->buffer.erase(0, length);
      Reply(session, std::move(request));
      return;
    }
    net::async_read(session->socket, net::dynamic_buffer(session->buffer),
                    net::transfer_at_least(1),
                    [this, session, request = std::move(request), length](
                        boost::system::error_code ec, size_t) mutable {
                      if (ec) return;
                      ReadBody(session, std::move(request), length);
                    });
  }

  // Only one request is read per connection; nothing reads again after this.
  void Reply(std::shared_ptr<Session> session, RecordedRequest request) {
    size_t index = 0;
    {
      std::lock_guard lock(FMutex);
      // Recorded before the script runs, so WaitForRequests wakes even for NeverAnswer. With one
      // io thread the index is the order in which requests completed.
      index = FRequests.size();
      FRequests.push_back(request);
    }
    FArrived.notify_all();
    // The script runs outside the lock, so it may call Requests().
    const ScriptedReply reply =
        FScript ? FScript(request, index) : ScriptedReply::Answer(200, "ok");
    switch (reply.kind) {
      // The session stays in FSessions, so the connection stays open and silent.
      case ScriptedReply::Kind::NeverAnswer: return;
      case ScriptedReply::Kind::Close: Close(session); return;
      case ScriptedReply::Kind::Reset: {
        // Lingering zero seconds makes the close an RST.
        boost::system::error_code ignored;
        session->socket.set_option(net::socket_base::linger(true, 0), ignored);
        session->socket.close(ignored);
        return;
      }
      case ScriptedReply::Kind::Raw: Write(session, reply.raw, false); return;
      case ScriptedReply::Kind::EndlessBody:
        // The huge Content-Length keeps the client waiting for more. The chunk lives in the
        // session because it must outlast each asynchronous write.
        session->endless.assign(kEndlessChunk, 'x');
        Write(session,
              "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
              "Content-Length: 1000000000000\r\n\r\n",
              false, /*then_endless=*/true);
        return;
      case ScriptedReply::Kind::Status: {
        // A complete answer with an exact Content-Length and Connection: close; the server closes
        // the connection after writing it.
        std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                           ReasonText(reply.status) +
                           "\r\nContent-Type: text/plain\r\nConnection: close\r\n"
                           "Content-Length: " +
                           std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
        Write(session, std::move(text), true);
        return;
      }
    }
  }

  void Write(std::shared_ptr<Session> session, std::string bytes, bool then_close,
             bool then_endless = false) {
    // Shared and captured by the handler so the bytes live until the write completes.
    auto data = std::make_shared<std::string>(std::move(bytes));
    net::async_write(
        session->socket, net::buffer(*data),
        [this, session, data, then_close, then_endless](boost::system::error_code ec, size_t) {
          if (ec) return;
          if (then_close) Close(session);
          if (then_endless) WriteEndless(session);
        });
  }

  // Re-arms itself after each chunk until a write fails, as when the client closes or the server
  // stops.
  void WriteEndless(std::shared_ptr<Session> session) {
    net::async_write(session->socket, net::buffer(session->endless),
                     [this, session](boost::system::error_code ec, size_t) {
                       if (!ec) WriteEndless(session);
                     });
  }

  static void Close(const std::shared_ptr<Session>& session) {
    // Errors are ignored because the peer may already be gone.
    boost::system::error_code ignored;
    session->socket.shutdown(tcp::socket::shutdown_both, ignored);
    session->socket.close(ignored);
  }

  Script FScript;
  net::io_context FIo;
  tcp::acceptor FAcceptor;
  std::vector<std::shared_ptr<Session>> FSessions;  // io thread only
  std::thread FThread;
};

RecordingHttpServer::RecordingHttpServer(Script script)
    : FImpl(std::make_unique<Impl>(std::move(script))) {}

RecordingHttpServer::~RecordingHttpServer() = default;

uint16_t RecordingHttpServer::Port() const {
  // Set once in the constructor before the io thread starts, so it needs no lock.
  return FImpl->FPort;
}

std::string RecordingHttpServer::BaseURL() const {
  return "http://127.0.0.1:" + std::to_string(Port());
}

std::vector<RecordedRequest> RecordingHttpServer::Requests() const {
  std::lock_guard lock(FImpl->FMutex);
  return FImpl->FRequests;
}

size_t RecordingHttpServer::RequestCount() const {
  std::lock_guard lock(FImpl->FMutex);
  return FImpl->FRequests.size();
}

// The predicate covers requests that arrived before the call and spurious wakeups; n of 0 returns
// true at once. False means the timeout passed first.
bool RecordingHttpServer::WaitForRequests(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(FImpl->FMutex);
  return FImpl->FArrived.wait_for(lock, timeout, [&] { return FImpl->FRequests.size() >= n; });
}

}  // namespace zarvo::fakes
