// worker_thread.cpp - start, end handler and release of worker threads.
#include "common/sync/worker_thread.h"

#include <cstdio>
#include <exception>

namespace zarvo::sync {

ThreadRunner::~ThreadRunner() = default;

void ThreadRunner::Start(std::shared_ptr<WorkerThread> thread) {
  ++FLive;
  WorkerThread* raw = thread.get();
  // The thread's own reference is handed on to the main queue when the body
  // returns; after that the running thread touches nothing of the object.
  std::lock_guard started(raw->FStartMutex);
  raw->FThread = std::thread([this, self = std::move(thread)]() mutable {
    { std::lock_guard wait_for_start(self->FStartMutex); }
    try {
      self->Execute();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "worker thread ended by an error: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "worker thread ended by an unknown error\n");
    }
    Finished(std::move(self));
  });
}

void ThreadRunner::Finished(std::shared_ptr<WorkerThread> thread) {
  FMainQueue.Post([this, thread = std::move(thread)]() mutable {
    if (thread->FOnTerminate) thread->FOnTerminate();
    thread->FOnTerminate = nullptr;  // handlers may hold references back
    if (thread->FThread.joinable()) thread->FThread.join();
    thread.reset();
    --FLive;
  });
}

size_t ThreadRunner::LiveCount() const {
  return FLive.load();
}

bool ThreadRunner::WaitAllReleased(std::chrono::milliseconds timeout) {
  return FMainQueue.RunUntil([this] { return FLive.load() == 0; }, timeout);
}

}  // namespace zarvo::sync
