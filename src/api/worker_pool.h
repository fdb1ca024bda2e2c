// The HTTP server's threads: a pool that starts a worker whenever every worker is busy, up to
// `maxWorkers`; beyond that the accepting thread waits for a free worker (and further
// connections wait in the kernel's queue). cpp-httplib owns the pool (new_task_queue) and
// calls shutdown() once it accepts no more; shutdown runs the jobs left and joins every worker.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lumetra::api {

class WorkerPool final : public httplib::TaskQueue {
 public:
  // `stopping`: the server is stopping, so enqueue waits for no worker.
  WorkerPool(size_t maxWorkers, std::function<bool()> stopping);
  ~WorkerPool() override;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void enqueue(std::function<void()> job) override;
  void shutdown() override;

 private:
  void Work();

  const size_t maxWorkers_;
  std::function<bool()> stopping_;
  std::mutex mutex_;
  std::condition_variable jobReady_;
  std::condition_variable workerFree_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;
  size_t idle_ = 0;
  bool shuttingDown_ = false;
};

}  // namespace lumetra::api
