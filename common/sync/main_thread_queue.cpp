// main_thread_queue.cpp - the main thread's task loop.
#include "common/sync/main_thread_queue.h"

#include <algorithm>

namespace zarvo::sync {
namespace {
constexpr std::chrono::milliseconds kRecheck{5};
}  // namespace

void MainThreadQueue::Post(std::function<void()> task) {
  {
    std::lock_guard lock(FMutex);
    FTasks.push_back(std::move(task));
  }
  FCv.notify_all();
}

void MainThreadQueue::Run() {
  std::unique_lock lock(FMutex);
  while (true) {
    FCv.wait(lock, [this] { return FQuit || !FTasks.empty(); });
    if (FQuit) return;
    auto task = std::move(FTasks.front());
    FTasks.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // captured references go before the next task runs
    lock.lock();
  }
}

void MainThreadQueue::Quit() {
  {
    std::lock_guard lock(FMutex);
    FQuit = true;
  }
  FCv.notify_all();
}

size_t MainThreadQueue::RunPending() {
  size_t count = 0;
  while (true) {
    std::function<void()> task;
    {
      std::lock_guard lock(FMutex);
      if (FTasks.empty()) return count;
      task = std::move(FTasks.front());
      FTasks.pop_front();
    }
    task();
    ++count;
  }
}

bool MainThreadQueue::RunUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    RunPending();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // `done` may turn true without a task (another thread's doing), so it
    // is looked at again after a short wait as well.
    std::unique_lock lock(FMutex);
    FCv.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + kRecheck),
                   [this] { return !FTasks.empty(); });
  }
}

}  // namespace zarvo::sync
