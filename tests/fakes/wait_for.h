// wait_for.h - waiting in real time for what a test cannot be told about.
//
// Tests of real processes and sockets poll: a file grows, a port opens, a
// process ends. The patience only guards against a hang; a condition that
// holds ends the wait at the next look.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace zarvo::fakes {

// Looks at `done` every 50 ms until it holds or `patience` has passed; the
// last look decides.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds patience = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

}  // namespace zarvo::fakes
