// worker_thread.cpp - start, end handler and release of worker threads.
#include "common/sync/worker_thread.h"

#include <cstdio>
#include <exception>

namespace zarvo::sync {

ThreadRunner::~ThreadRunner() = default;

void ThreadRunner::Start(std::shared_ptr<WorkerThread> thread) {
  ++live_;
  WorkerThread* raw = thread.get();
  // The thread's own reference is handed on to the main queue when the body
  // returns; after that the running thread touches nothing of the object.
  std::lock_guard started(raw->start_mutex_);
  raw->thread_ = std::thread([this, self = std::move(thread)]() mutable {
    { std::lock_guard wait_for_start(self->start_mutex_); }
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
  main_queue_.Post([this, thread = std::move(thread)]() mutable {
    if (thread->on_terminate_) thread->on_terminate_();
    thread->on_terminate_ = nullptr;  // handlers may hold references back
    if (thread->thread_.joinable()) thread->thread_.join();
    thread.reset();
    --live_;
  });
}

size_t ThreadRunner::LiveCount() const {
  return live_.load();
}

bool ThreadRunner::WaitAllReleased(std::chrono::milliseconds timeout) {
  return main_queue_.RunUntil([this] { return live_.load() == 0; }, timeout);
}

}  // namespace zarvo::sync
