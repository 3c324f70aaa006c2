// control_server.h - the simulated device's TCP control channel.
//
// ZARVO_DEVICE_CONTROL=host:port opens a line-based channel on that
// address; every line received is a command (control_commands.h) and gets
// one answer line. The channel has no authentication, so it listens on
// loopback addresses only. It runs on a thread of its own until destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "devicesim/sim_device.h"

namespace zarvo::devicesim {

struct ControlAddress {
  std::string host;  // a loopback address, as text
  uint16_t port = 0;
};

// Reads "127.0.0.1:13648", "localhost:13648" or "[::1]:13648". nullopt for
// anything else, including addresses that are not loopback.
std::optional<ControlAddress> ParseControlAddress(std::string_view text);

class ControlServer {
 public:
  // Starts listening; throws std::runtime_error when the address cannot be
  // bound.
  ControlServer(SimDevice& device, const ControlAddress& address);
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  // The port actually bound (useful with port 0).
  uint16_t Port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

}  // namespace zarvo::devicesim
