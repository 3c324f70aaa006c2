// tcp_utils_test.cpp - the port probe and its server, on loopback only.
//
// Free ports come from the system (a listener on port 0); a taken port is
// one held by a plain listener of the test or by a running TIndyTCPServer.
#include "setup/portprobe/tcp_utils.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <condition_variable>
#include <sstream>
#include <thread>

#include "tests/fakes/loopback.h"

namespace zarvo::setup {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

// Waits (really, but briefly) until `done` holds; connection events arrive
// on the server's threads.
template <typename Predicate>
bool WaitFor(std::mutex& mutex, std::condition_variable& cv, Predicate done) {
  // The lock is held only while the predicate is checked; wait_for releases it while it sleeps, so
  // the server's callbacks can take the same mutex and notify. It returns the predicate's last
  // value, which is false when five seconds pass without it holding.
  std::unique_lock lock(mutex);
  return cv.wait_for(lock, 5s, done);
}

TEST(IsPortAvailableTest, FreePortIsAvailableAndFreeAfterwards) {
  const int port = fakes::UnusedLoopbackPort();
  EXPECT_TRUE(IsPortAvailable(port));
  // The probe let go of it: a listener of our own can take it again.
  asio::io_context io;
  tcp::acceptor again(io);
  again.open(tcp::v4());
  boost::system::error_code ec;
  // The bind reports through an error_code instead of throwing, so a port the probe kept would
  // show as a test failure with the system's message, not as an exception.
  again.bind(tcp::endpoint(asio::ip::address_v4::any(), static_cast<uint16_t>(port)), ec);
  EXPECT_FALSE(ec) << ec.message();
}

TEST(IsPortAvailableTest, PortHeldByAListenerIsTakenAndTheListenerSeesOneConnection) {
  // A plain listener on the loopback address only, as another program
  // might have: the probe's wildcard bind must still collide with it.
  asio::io_context io;
  tcp::acceptor holder(io);
  holder.open(tcp::v4());
  // Port 0 lets the system pick a free port, and local_endpoint then reports the number it chose;
  // only the loopback address is taken, not the wildcard.
  holder.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  holder.listen();
  const int port = holder.local_endpoint().port();

  // listen() above lets the probe's connection complete in the backlog before anything accepts it,
  // so the probe can knock and leave while the test is still on this line.
  EXPECT_FALSE(IsPortAvailable(port));
  // The probe knocked once: one connection, already closed by the probe.
  tcp::socket accepted(io);
  holder.accept(accepted);
  char byte;
  boost::system::error_code ec;
  // eof means the peer closed its end cleanly with nothing sent; data or a reset would give
  // another result.
  accepted.read_some(asio::buffer(&byte, 1), ec);
  EXPECT_EQ(ec, asio::error::eof);
  // In non-blocking mode a second accept with nothing queued returns would_block at once instead
  // of hanging the test.
  holder.non_blocking(true);
  tcp::socket second(io);
  holder.accept(second, ec);
  EXPECT_EQ(ec, asio::error::would_block) << "only one connection";
}

TEST(IsPortAvailableTest, PortOfARunningServerIsTaken) {
  TIndyTCPServer server;
  std::mutex mutex;
  std::condition_variable cv;
  int connects = 0;
  int disconnects = 0;
  // The callbacks run on the server's threads, so both counters change only under the mutex, and
  // each change wakes WaitFor.
  server.OnClientConnect = [&](TIndyTCPServer&, TIdContext&) {
    std::lock_guard lock(mutex);
    ++connects;
    cv.notify_all();
  };
  server.OnClientDisconnect = [&](TIndyTCPServer&, TIdContext&) {
    std::lock_guard lock(mutex);
    ++disconnects;
    cv.notify_all();
  };
  // Start(0) listens on a port the system chooses; ListeningPort gives the real number, while Port
  // keeps the 0 that was asked for.
  server.Start(0);
  const int port = server.ListeningPort();
  EXPECT_FALSE(IsPortAvailable(port));
  // The probe's single knock must reach the server and be closed by it: exactly one connect and
  // one disconnect.
  EXPECT_TRUE(WaitFor(mutex, cv, [&] { return connects == 1 && disconnects == 1; }));
  // A second server cannot share the port either (no SO_REUSEADDR).
  TIndyTCPServer second;
  // Start on a taken port is expected to throw ETCPError; reaching ADD_FAILURE means it went on
  // without one.
  try {
    second.Start(port);
    ADD_FAILURE() << "a second listener took the port";
  } catch (const ETCPError& e) {
    // rfind(prefix, 0) == 0 holds only when the message starts with the prefix, so for port 8080
    // it must begin with "Failed to start server on port 8080 - "; the system's reason after the
    // dash varies and is not compared.
    EXPECT_EQ(std::string(e.what()).rfind(
                  "Failed to start server on port " + std::to_string(port) + " - ", 0),
              0u)
        << e.what();
  }
  // A failed Start leaves the second server inactive.
  EXPECT_FALSE(second.Active());
  server.Stop();
  // This is checked straight after Stop with no wait, so the listener must already be closed when
  // Stop returns.
  EXPECT_TRUE(IsPortAvailable(port));
}

TEST(IsPortAvailableTest, PortsOutsideTheRangeAreNeverAvailable) {
  // Zero and negative numbers, and anything above 65535, the largest TCP port, are refused.
  EXPECT_FALSE(IsPortAvailable(0));
  EXPECT_FALSE(IsPortAvailable(-1));
  EXPECT_FALSE(IsPortAvailable(65536));
}

TEST(TIndyTCPServerTest, EventsSendingAndBroadcast) {
  TIndyTCPServer server;
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::string> lines;
  std::vector<TIdContext*> clients;
  std::vector<TIdContext*> senders;  // the context of each line received
  int disconnects = 0;
  bool executed = false;
  server.OnClientConnect = [&](TIndyTCPServer&, TIdContext& context) {
    std::lock_guard lock(mutex);
    clients.push_back(&context);
    cv.notify_all();
  };
  // Only that the execute event fires at some point is checked, so a flag under the mutex is
  // enough.
  server.OnClientExecute = [&](TIndyTCPServer&, TIdContext&) {
    std::lock_guard lock(mutex);
    executed = true;
  };
  // The echo is sent from inside the data event on the server's own thread, before the test's lock
  // is taken, so no test lock is held across SendToClient.
  server.OnDataReceived = [&](TIndyTCPServer& sender, TIdContext& context,
                              const std::string& data) {
    EXPECT_EQ(&sender, &server);
    sender.SendToClient(&context, "echo:" + data + "\n");
    std::lock_guard lock(mutex);
    lines.push_back(data);
    senders.push_back(&context);
    cv.notify_all();
  };
  server.OnClientDisconnect = [&](TIndyTCPServer&, TIdContext&) {
    std::lock_guard lock(mutex);
    ++disconnects;
    cv.notify_all();
  };
  EXPECT_FALSE(server.Active());
  server.Start(0);
  EXPECT_TRUE(server.Active());
  // Port keeps the requested 0; the bound port has to come from ListeningPort.
  EXPECT_EQ(server.Port(), 0);
  const uint16_t port = server.ListeningPort();

  asio::io_context io;
  tcp::socket a(io);
  a.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
  tcp::socket b(io);
  // Client b connects over IPv6 loopback while a used IPv4, so the server has to accept on both
  // address families.
  b.connect(tcp::endpoint(asio::ip::address_v6::loopback(), port));
  ASSERT_TRUE(WaitFor(mutex, cv, [&] { return clients.size() == 2; }));

  // The second line is split across two writes and the first ends in CR LF: the server is expected
  // to join the parts and drop the line end, CR included, giving "hello" and "world".
  asio::write(a, asio::buffer(std::string("hello\r\nwor")));
  asio::write(a, asio::buffer(std::string("ld\n")));
  ASSERT_TRUE(WaitFor(mutex, cv, [&] { return lines.size() == 2; }));
  EXPECT_EQ(lines, (std::vector<std::string>{"hello", "world"}));
  asio::streambuf reply;
  // read_until can read past its delimiter, so the whole buffer is compared: both echoes, in
  // order, each with its newline.
  asio::read_until(a, reply, "echo:world\n");
  EXPECT_EQ(std::string(asio::buffers_begin(reply.data()), asio::buffers_end(reply.data())),
            "echo:hello\necho:world\n");

  // Each client reads until its own copy of the broadcast; find is used because the buffer may
  // hold bytes read ahead.
  server.Broadcast("all\n");
  for (tcp::socket* s : {&a, &b}) {
    asio::streambuf got;
    asio::read_until(*s, got, "all\n");
    EXPECT_NE(
        std::string(asio::buffers_begin(got.data()), asio::buffers_end(got.data())).find("all\n"),
        std::string::npos);
  }
  // Which context is b's: the one its own line arrives on.
  asio::write(b, asio::buffer(std::string("b\n")));
  ASSERT_TRUE(WaitFor(mutex, cv, [&] { return lines.size() == 3; }));
  TIdContext* b_context = nullptr;
  {
    std::lock_guard lock(mutex);
    // b's line was the third and last one, so the newest entry in senders is b's context.
    b_context = senders.back();
  }
  asio::streambuf echo;
  // b's echo is drained first, so the read below sees only the bytes sent next.
  asio::read_until(b, echo, "echo:b\n");
  std::istringstream stream("from a stream");
  // A stream and a byte vector go to the same context; the reply being their concatenation shows
  // they arrive in call order.
  server.SendToClient(b_context, stream);
  server.SendToClient(b_context, std::vector<uint8_t>{'!', '\n'});
  asio::streambuf got;
  asio::read_until(b, got, "!\n");
  EXPECT_EQ(std::string(asio::buffers_begin(got.data()), asio::buffers_end(got.data())),
            "from a stream!\n");
  // A null context is refused with ETCPError rather than ignored.
  EXPECT_THROW(server.SendToClient(nullptr, "x"), ETCPError);

  a.close();
  // Closing one client ends only its own connection: one disconnect, while b stays connected.
  ASSERT_TRUE(WaitFor(mutex, cv, [&] { return disconnects == 1; }));
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(executed);
  }
  server.Stop();
  // The count is read with no wait, so Stop must fire b's disconnect before it returns.
  EXPECT_EQ(disconnects, 2) << "Stop closes the remaining connection";
  EXPECT_FALSE(server.Active());
  char byte;
  boost::system::error_code ec;
  // eof on b shows the server closed b's socket on Stop.
  b.read_some(asio::buffer(&byte, 1), ec);
  EXPECT_EQ(ec, asio::error::eof);

  // After Stop, a context that was valid before is refused with "Server not active", and Broadcast
  // throws too.
  try {
    server.SendToClient(b_context, "late");
    ADD_FAILURE() << "sent while inactive";
  } catch (const ETCPError& e) {
    EXPECT_STREQ(e.what(), "Server not active");
  }
  EXPECT_THROW(server.Broadcast("x"), ETCPError);
  server.Stop();  // a second Stop does nothing
}

TEST(TIndyTCPServerTest, AClientThatStopsReadingHoldsUpNeitherAcceptingNorOtherClients) {
  TIndyTCPServer server;
  std::mutex mutex;
  std::condition_variable cv;
  int connects = 0;
  server.OnClientConnect = [&](TIndyTCPServer&, TIdContext&) {
    std::lock_guard lock(mutex);
    ++connects;
    cv.notify_all();
  };
  server.Start(0);
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), server.ListeningPort());
  asio::io_context io;
  tcp::socket stalled(io);  // never reads
  stalled.connect(endpoint);
  tcp::socket reading(io);
  reading.connect(endpoint);
  ASSERT_TRUE(WaitFor(mutex, cv, [&] { return connects == 2; }));

  // Far more than the socket buffers hold: the copy for the stalled client
  // cannot be written until it reads or goes away.
  const std::string payload(32 * 1024 * 1024, 'x');
  // Broadcast runs on a thread of its own because it may stay blocked on the stalled client until
  // that socket closes.
  std::thread broadcaster([&] { server.Broadcast(payload); });
  bool copy_arrived = false;
  std::thread reader([&] {
    std::string got(payload.size(), '\0');
    boost::system::error_code ec;
    // asio::read loops until the whole buffer is filled or an error occurs, so copy_arrived means
    // the full 32 MiB came intact.
    asio::read(reading, asio::buffer(got), ec);
    std::lock_guard lock(mutex);
    copy_arrived = !ec && got == payload;
    cv.notify_all();
  });

  // The reading client must get its whole copy while the stalled client still holds the broadcast
  // up.
  EXPECT_TRUE(WaitFor(mutex, cv, [&] { return copy_arrived; })) << "the reading client waited";
  tcp::socket late(io);
  late.connect(endpoint);
  // A new connection must be accepted while the broadcast is still blocked.
  EXPECT_TRUE(WaitFor(mutex, cv, [&] { return connects == 3; })) << "accepting waited";

  stalled.close();  // its write fails; the broadcast ends
  // The broadcaster can only be joined after stalled is closed; joining it before would hang the
  // test.
  broadcaster.join();
  reader.join();
  server.Stop();
}

TEST(TIndyTCPServerTest, StartWhileActiveRestartsOnTheNewPort) {
  TIndyTCPServer server;
  // Both ports come from the system in turn; starting on the second while active must give up the
  // first.
  const int first = fakes::UnusedLoopbackPort();
  server.Start(first);
  EXPECT_EQ(server.Port(), first);
  const int second = fakes::UnusedLoopbackPort();
  server.Start(second);
  EXPECT_EQ(server.Port(), second);
  EXPECT_TRUE(IsPortAvailable(first)) << "the first port was let go";
  EXPECT_FALSE(IsPortAvailable(second));
}

TEST(TestPortMessageTest, AnswersOfTheTestPortButton) {
  int probed = 0;
  // The probe is passed in, so the message is tested without the network; probed records the port
  // it was asked about.
  const auto free = [&](int port) {
    probed = port;
    return true;
  };
  const auto taken = [&](int port) {
    probed = port;
    return false;
  };
  // Each message begins with U+202B, the Unicode right-to-left embedding mark, so the Persian text
  // is laid out right to left.
  EXPECT_EQ(TestPortMessage("13647", free), "\u202Bپورت شماره 13647 قابل استفاده است");
  EXPECT_EQ(probed, 13647);
  EXPECT_EQ(TestPortMessage("80", taken),
            "\u202Bمتاسفانه پورت شماره 80 قابل استفاده نیست. لطفا از پورت دیگری استفاده کنید");
  probed = 0;
  // Empty, mixed, far too long and blank texts all give the same invalid-number message.
  for (const char* text : {"", "12a", "99999999999", " "}) {
    EXPECT_EQ(TestPortMessage(text, free), "\u202Bلطفا مقدار صحیحی برای شماره پورت وارد کنید")
        << text;
  }
  EXPECT_EQ(probed, 0) << "the probe is not called for a text that is no number";
}

}  // namespace
}  // namespace zarvo::setup
