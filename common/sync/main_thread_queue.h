// main_thread_queue.h - tasks handed to the program's main thread.
//
// Worker threads post their end handlers here, so every handler runs on the
// main thread, one at a time, after its thread's body has returned.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace zarvo::sync {

class MainThreadQueue {
 public:
  void Post(std::function<void()> task);
  // Runs tasks as they arrive until Quit(); tasks still queued then stay.
  void Run();
  void Quit();
  // Runs what is queued now (and what those tasks post); returns the count.
  size_t RunPending();
  // Runs tasks until `done()` holds or `timeout` passes; true when it held.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

 private:
  std::mutex FMutex;
  std::condition_variable FCv;
  std::deque<std::function<void()>> FTasks;
  bool FQuit = false;
};

}  // namespace zarvo::sync
