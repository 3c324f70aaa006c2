// demo_scenario.h - the simulated device's built-in scenario.
//
// With ZARVO_DEVICE_DEMO=1 the device plays this endlessly: it connects
// with eight idle lines once, then repeats a round of calls: a ring with a
// number that is answered and hung up, a ring without a number that is
// missed, an outgoing dial reported in two batches, a numbered ring the
// device reports as missed, a call taken by lifting the handset, and a line
// that goes down and comes back. Steps are control commands, so the
// scenario speaks the same language as the control channel.
#pragma once

#include <chrono>
#include <thread>
#include <vector>

#include "common/sync/stop_signal.h"
#include "devicesim/sim_device.h"

namespace zarvo::devicesim {

struct DemoStep {
  std::chrono::milliseconds delay;  // before the command
  const char* command;
};

// Played once at the start.
const std::vector<DemoStep>& DemoOpening();
// Played again and again after the opening.
const std::vector<DemoStep>& DemoRound();

// Plays the scenario on a thread of its own until destroyed.
class DemoPlayer {
 public:
  explicit DemoPlayer(SimDevice& device);
  ~DemoPlayer();
  DemoPlayer(const DemoPlayer&) = delete;
  DemoPlayer& operator=(const DemoPlayer&) = delete;

 private:
  void Run();
  // False when the player was stopped before the last step.
  bool Play(const std::vector<DemoStep>& steps);

  SimDevice& FDevice;
  // The player's own copies: the tables are statics of the library, which
  // its unloading or the process's exit may destroy before the player (whose
  // owner was made first) has stopped.
  const std::vector<DemoStep> FOpening;
  const std::vector<DemoStep> FRound;
  sync::StopSignal FStop;
  std::thread FThread;
};

}  // namespace zarvo::devicesim
