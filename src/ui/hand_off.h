// Bookkeeping of the control operations that worker threads hand to the UI thread: one record
// per waiting worker, grouped by the object the operation is for (its context).
#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace lumetra::ui::detail {

class HandOff {
 public:
  // Queued -> Running on the UI thread; false when the hand-off was cancelled first.
  bool Begin();
  // Running -> Done: the operation ran.
  void Finish();
  // The posted operation was destroyed without running (its context was deleted).
  void Drop();
  // UI thread: a queued hand-off is cancelled; a running one is cancelled only when it has a
  // canceller (an operation that goes on after Begin returns, such as an open message box).
  void Cancel();
  // As Cancel, but hands back the canceller to run later instead of running it (for callers
  // that hold PostingMutex()).
  std::function<void()> CancelDeferred();
  // Still waiting to be run.
  bool IsQueued();
  // UI thread, while running: what Cancel does to end the operation.
  void SetCanceller(std::function<void()> canceller);
  // Worker thread: waits until the hand-off is done or cancelled; true when it ran.
  bool Wait();

 private:
  enum class State { kQueued, kRunning, kDone, kCancelled };
  std::mutex mutex_;
  std::condition_variable done_;
  State state_ = State::kQueued;
  std::function<void()> canceller_;
};

// Orders what a worker builds for a posted operation before the UI thread reads it, visibly to
// ThreadSanitizer (the toolkit's event queue is not instrumented): a worker posts while holding
// this lock, and posted code takes it once before it touches what it captured.
std::mutex& PostingMutex();
inline void SyncWithPoster() {
  std::lock_guard lock(PostingMutex());
}

// Owns a HandOff reference inside a posted operation; when the operation is destroyed without
// having run, the waiting worker is released. Capture it last, so that it is destroyed first.
class DropGuard {
 public:
  explicit DropGuard(std::shared_ptr<HandOff> h) : handOff_(std::move(h)) {}
  DropGuard(DropGuard&&) = default;
  DropGuard& operator=(DropGuard&&) = default;
  DropGuard(const DropGuard&) = delete;
  DropGuard& operator=(const DropGuard&) = delete;
  ~DropGuard() {
    if (!handOff_) return;
    SyncWithPoster();
    handOff_->Drop();
  }

 private:
  std::shared_ptr<HandOff> handOff_;
};

// A new hand-off for `context`, or nullptr when the context is closing.
std::shared_ptr<HandOff> OpenHandOff(QObject* context);
// Forgets a hand-off after its worker stopped waiting.
void CloseHandOff(QObject* context, const std::shared_ptr<HandOff>& handOff);

}  // namespace lumetra::ui::detail
