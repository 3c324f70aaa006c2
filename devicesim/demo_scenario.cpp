// demo_scenario.cpp - the scenario's steps and their player.
#include "devicesim/demo_scenario.h"

#include "devicesim/control_commands.h"

namespace zarvo::devicesim {

using std::chrono::milliseconds;

const std::vector<DemoStep>& DemoOpening() {
  static const std::vector<DemoStep> steps = {
      {milliseconds(500), "connect 8 33333333 ZSIM-000123 SIM-FW 2.1"},
  };
  return steps;
}

const std::vector<DemoStep>& DemoRound() {
  // The first ring comes after the monitor's warm-up (1.5 s of polls).
  static const std::vector<DemoStep> steps = {
      {milliseconds(2500), "ring 2"},         {milliseconds(1000), "callerid 2 09121234567"},
      {milliseconds(3000), "answer 2"},       {milliseconds(1000), "ring 3"},
      {milliseconds(4000), "missed 3"},       {milliseconds(1000), "dial 1 0215"},
      {milliseconds(1500), "dial 1 5551234"}, {milliseconds(3000), "hookon 2"},
      {milliseconds(1000), "ring 4"},         {milliseconds(500), "callerid 4 +989351112233"},
      {milliseconds(4000), "missed 4"},       {milliseconds(4000), "hookon 1"},
      {milliseconds(1000), "ring 5"},         {milliseconds(800), "callerid 5 02188776655"},
      {milliseconds(2000), "hookoff 5"},      {milliseconds(1000), "linedown 7"},
      {milliseconds(5000), "hookon 5"},       {milliseconds(2000), "lineup 7"},
      {milliseconds(3000), "dial 6 118"},     {milliseconds(12000), "hookon 6"},
  };
  return steps;
}

// FStop and the step copies are declared before FThread, so they exist before Run starts on the
// new thread.
DemoPlayer::DemoPlayer(SimDevice& device)
    : FDevice(device), FOpening(DemoOpening()), FRound(DemoRound()), FThread([this] { Run(); }) {}

DemoPlayer::~DemoPlayer() {
  // Setting the signal makes the pending WaitFor return true. Play then returns false and Run
  // ends, so the join completes.
  FStop.Set();
  FThread.join();
}

bool DemoPlayer::Play(const std::vector<DemoStep>& steps) {
  for (const DemoStep& step : steps) {
    // The delay comes before each command. The command's answer is ignored, so a refused step,
    // such as one hitting a full queue, is simply skipped.
    if (FStop.WaitFor(step.delay)) return false;
    ExecuteControlLine(FDevice, step.command);
  }
  return true;
}

void DemoPlayer::Run() {
  if (!Play(FOpening)) return;
  // Repeats the round until a wait is cut short; its delays add up to 53.3 s per round.
  while (Play(FRound)) {
  }
}

}  // namespace zarvo::devicesim
