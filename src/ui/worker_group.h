// The worker threads of one page or dialog. Teardown asks them to stop, closes their hand-offs
// to the UI thread and joins them while the UI thread keeps handling events, so a worker that
// waits for the UI thread can never hold teardown up.
#pragma once

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

class QEventLoop;

namespace lumetra::ui {

class WorkerGroup {
 public:
  // `context`: the page or dialog whose controls the workers hand operations to. Declare the
  // group as the owner's last member, so that it is torn down first.
  explicit WorkerGroup(QObject* context);
  ~WorkerGroup();
  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;

  // Starts a worker (from any thread, workers included). The body gets a stop token that
  // StopAndJoin triggers. False, and nothing started, while the group is stopping.
  bool Start(std::function<void(std::stop_token)> body);

  // Asks every worker to stop, cancels their pending hand-offs and joins them. On the UI thread
  // it keeps handling events (user input excepted) while it waits. The group can start workers
  // again afterwards.
  void StopAndJoin();

  // Workers that have not finished.
  int Running() const;

 private:
  struct Worker {
    std::jthread thread;
    bool finished = false;
  };

  void WorkerFinished(Worker* worker);
  void ReapLocked();

  QObject* context_;
  mutable std::mutex mutex_;
  std::condition_variable finishedCv_;
  std::vector<std::unique_ptr<Worker>> workers_;
  QEventLoop* waitLoop_ = nullptr;
  bool stopping_ = false;
};

// Waits `duration` in a worker; returns false at once when stop is requested.
bool SleepFor(std::stop_token token, std::chrono::milliseconds duration);

}  // namespace lumetra::ui
