// worker_thread.h - threads that release their own objects when they end.
//
// A WorkerThread is owned by shared pointers. While its body runs, the
// running thread holds one; when the body returns, that reference moves to a
// task on the main thread which runs the end handler, joins the thread and
// then lets the object go. So the handler always runs after the body, on the
// main thread, before the object is released, and nothing is freed under a
// running thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "common/sync/main_thread_queue.h"
#include "common/sync/stop_signal.h"

namespace zarvo::sync {

class ThreadRunner;

class WorkerThread {
 public:
  virtual ~WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Asks the body to end at its next check; cuts its waits short.
  void Terminate() { FStop.Set(); }
  bool Terminated() const { return FStop.IsSet(); }
  // For waits that a termination request must end early.
  const StopSignal& StopRequest() const { return FStop; }

  // Runs on the main thread after the body has returned.
  void SetOnTerminate(std::function<void()> handler) { FOnTerminate = std::move(handler); }

 protected:
  WorkerThread() = default;
  virtual void Execute() = 0;

 private:
  friend class ThreadRunner;
  StopSignal FStop;
  std::function<void()> FOnTerminate;
  std::mutex FStartMutex;  // held until FThread is assigned
  std::thread FThread;
};

// Starts worker threads and keeps count of those not yet released.
class ThreadRunner {
 public:
  explicit ThreadRunner(MainThreadQueue& main_queue) : FMainQueue(main_queue) {}
  ~ThreadRunner();

  // Starts `thread` at once. Its end handler (if any) later runs on the
  // main queue.
  void Start(std::shared_ptr<WorkerThread> thread);
  // Threads started and not yet released.
  size_t LiveCount() const;
  // Runs the main queue until every thread has been released or `timeout`
  // passed; true when none is left.
  bool WaitAllReleased(std::chrono::milliseconds timeout);

 private:
  void Finished(std::shared_ptr<WorkerThread> thread);

  MainThreadQueue& FMainQueue;
  std::atomic<size_t> FLive{0};
};

}  // namespace zarvo::sync
