#include "api/worker_pool.h"

#include <chrono>

namespace lumetra::api {
namespace {

// How often a waiting enqueue looks whether the server stops.
constexpr auto kStopCheck = std::chrono::milliseconds(50);

}  // namespace

WorkerPool::WorkerPool(size_t maxWorkers, std::function<bool()> stopping)
    : maxWorkers_(maxWorkers == 0 ? 1 : maxWorkers), stopping_(std::move(stopping)) {}

WorkerPool::~WorkerPool() {
  shutdown();
}

void WorkerPool::enqueue(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  if (shuttingDown_) {
    // Nothing accepts any more; a late job (it closes its connection) runs here.
    lock.unlock();
    job();
    return;
  }
  while (jobs_.size() >= idle_ && workers_.size() >= maxWorkers_ && !shuttingDown_ &&
         !(stopping_ && stopping_())) {
    workerFree_.wait_for(lock, kStopCheck);
  }
  jobs_.push_back(std::move(job));
  if (jobs_.size() > idle_ && workers_.size() < maxWorkers_) {
    workers_.emplace_back([this] { Work(); });
  }
  jobReady_.notify_one();
}

void WorkerPool::shutdown() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    shuttingDown_ = true;
    workers.swap(workers_);
  }
  jobReady_.notify_all();
  for (std::thread& t : workers) t.join();
}

void WorkerPool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    workerFree_.notify_one();
    jobReady_.wait(lock, [this] { return !jobs_.empty() || shuttingDown_; });
    --idle_;
    if (jobs_.empty()) return;  // shutting down, nothing left to run
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // the connection's state goes before the worker counts as free
    lock.lock();
  }
}

}  // namespace lumetra::api
