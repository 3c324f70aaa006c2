// tcp_utils.h - a small TCP server, the port probe built on it, and the Test Port messages.
//
// `TIndyTCPServer` listens on one port on the IPv4 and IPv6 wildcard
// addresses and runs every connection on a thread of its own, with events
// for connect, disconnect, each pass of the connection's loop and each line
// received. The listener never shares a port: it sets no SO_REUSEADDR, so a
// port another program listens on makes Start fail, and the IPv6 socket is
// IPv6-only so the two binds do not collide. `IsPortAvailable` opens and
// closes such a listener to tell whether the service could take the port.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <istream>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zarvo::setup {

class ETCPError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TIndyTCPServer;
// One client connection; valid from its connect event to its disconnect
// event.
class TIdContext;

using TClientConnectEvent = std::function<void(TIndyTCPServer& Sender, TIdContext& AContext)>;
using TClientDisconnectEvent = std::function<void(TIndyTCPServer& Sender, TIdContext& AContext)>;
using TClientExecuteEvent = std::function<void(TIndyTCPServer& Sender, TIdContext& AContext)>;
using TDataReceivedEvent =
    std::function<void(TIndyTCPServer& Sender, TIdContext& AContext, const std::string& AData)>;

// `TIndyTCPServer` - the port test's listener.
class TIndyTCPServer {
 public:
  // Backlog of the listening sockets.
  static constexpr int kListenBacklog = 15;

  TIndyTCPServer();
  virtual ~TIndyTCPServer();
  TIndyTCPServer(const TIndyTCPServer&) = delete;
  TIndyTCPServer& operator=(const TIndyTCPServer&) = delete;

  // Listens on APort (0: any free port); a Start while active restarts.
  // Throws ETCPError "Failed to start server on port %d - %s".
  void Start(int APort);
  // Closes the listeners and every connection and ends their threads.
  void Stop();

  // Throw ETCPError "Server not active", "Invalid client context" or
  // "Send error: %s".
  void SendToClient(TIdContext* AContext, const std::string& AData);
  void SendToClient(TIdContext* AContext, const std::vector<uint8_t>& AData);
  void SendToClient(TIdContext* AContext, std::istream& AStream);
  // Sends to every open connection; a failing one is skipped.
  void Broadcast(const std::string& AData);

  bool Active() const { return FActive; }
  int Port() const { return FPort; }
  // The port actually listened on (differs from Port after a Start(0)).
  uint16_t ListeningPort() const;

  // Set before Start; called on the connections' own threads.
  TClientConnectEvent OnClientConnect;
  TClientDisconnectEvent OnClientDisconnect;
  TClientExecuteEvent OnClientExecute;
  TDataReceivedEvent OnDataReceived;

 private:
  struct Listener;
  void Send(TIdContext* AContext, std::string data);
  void RunConnection(Listener* listener, const std::shared_ptr<TIdContext>& context);

  std::unique_ptr<Listener> FTCPServer;
  bool FActive = false;
  int FPort = 0;
};

// True when a listener could be opened on APort. When it could not, a
// client also connects to 127.0.0.1:APort with a 100 ms time-out and
// closes at once. A port outside 1 to 65535 is never available.
bool IsPortAvailable(int APort);

// The Test Port button's messages, each shown in a right-to-left box.
inline constexpr char kTestPortNotANumber[] =
    "\u202B"
    "لطفا مقدار صحیحی برای شماره پورت وارد کنید";
inline constexpr char kTestPortAvailablePrefix[] =
    "\u202B"
    "پورت شماره ";
inline constexpr char kTestPortAvailableSuffix[] = " قابل استفاده است";
inline constexpr char kTestPortTakenPrefix[] =
    "\u202B"
    "متاسفانه پورت شماره ";
inline constexpr char kTestPortTakenSuffix[] =
    " قابل استفاده نیست. لطفا از پورت دیگری استفاده کنید";

// What the Test Port button shows for the text of the port box: the
// number message when the text is no 32-bit integer (the probe is not
// called), otherwise the answer of `probe`.
std::string TestPortMessage(const std::string& port_text,
                            const std::function<bool(int)>& probe = IsPortAvailable);

}  // namespace zarvo::setup
