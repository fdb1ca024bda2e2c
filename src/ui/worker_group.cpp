/*
 * Runs each body on its own jthread and tracks it by a finished flag, set under mutex_ once the
 * body returns. Finished entries stay in the list until the next Start or StopAndJoin reaps them.
 * Stopping waits for the flags before it joins, which lets the UI thread run an event loop in the
 * meantime.
 */
#include "ui/worker_group.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <algorithm>

#include "ui/invoke.h"

namespace lumetra::ui {

WorkerGroup::WorkerGroup(QObject* context) : context_(context) {}

WorkerGroup::~WorkerGroup() {
  StopAndJoin();
}

bool WorkerGroup::Start(std::function<void(std::stop_token)> body) {
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  ReapLocked();
  auto worker = std::make_unique<Worker>();
  Worker* raw = worker.get();
  workers_.push_back(std::move(worker));
  // The mutex is still held here, so even a body that returns at once cannot set finished, and be
  // reaped, before the thread member is assigned.
  raw->thread = std::jthread([this, raw, body = std::move(body)](std::stop_token token) {
    body(token);
    WorkerFinished(raw);
  });
  return true;
}

void WorkerGroup::WorkerFinished(Worker* worker) {
  std::lock_guard lock(mutex_);
  worker->finished = true;
  // The loop lives on StopAndJoin's stack. Posting under the mutex keeps the pointer valid, as
  // StopAndJoin needs the same mutex to clear it before the loop is destroyed.
  if (waitLoop_ != nullptr) {
    // By name: nothing of this thread's making is read on the UI thread.
    QMetaObject::invokeMethod(waitLoop_, "quit", Qt::QueuedConnection);
  }
  finishedCv_.notify_all();
}

void WorkerGroup::ReapLocked() {
  // Finished workers only have their return left; joining them is immediate.
  std::erase_if(workers_, [](const std::unique_ptr<Worker>& w) {
    if (!w->finished) return false;
    if (w->thread.joinable()) w->thread.join();
    return true;
  });
}

int WorkerGroup::Running() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(
      std::count_if(workers_.begin(), workers_.end(), [](const auto& w) { return !w->finished; }));
}

void WorkerGroup::StopAndJoin() {
  std::unique_lock lock(mutex_);
  if (stopping_) return;  // already stopping further up this thread's stack
  stopping_ = true;
  for (auto& w : workers_) w->thread.request_stop();
  lock.unlock();

  const QCoreApplication* app = QCoreApplication::instance();
  const bool onUiThread =
      context_ != nullptr && app != nullptr && QThread::currentThread() == context_->thread();
  if (onUiThread) CloseHandOffs(context_);

  auto allFinished = [this] {
    return std::all_of(workers_.begin(), workers_.end(), [](const auto& w) { return w->finished; });
  };
  lock.lock();
  while (!allFinished()) {
    if (onUiThread) {
      QEventLoop loop;
      waitLoop_ = &loop;
      // A worker may finish between this unlock and exec; its quit is queued, so exec still
      // receives it.
      lock.unlock();
      loop.exec(QEventLoop::ExcludeUserInputEvents);
      lock.lock();
      waitLoop_ = nullptr;
    } else {
      finishedCv_.wait(lock, allFinished);
    }
  }
  ReapLocked();
  stopping_ = false;
  lock.unlock();
  if (onUiThread) ReopenHandOffs(context_);
}

bool SleepFor(std::stop_token token, std::chrono::milliseconds duration) {
  std::mutex mutex;
  std::condition_variable_any cv;
  std::unique_lock lock(mutex);
  cv.wait_for(lock, token, duration, [] { return false; });
  return !token.stop_requested();
}

}  // namespace lumetra::ui
