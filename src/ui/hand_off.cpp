/*
 * Tracks operations that workers hand to the UI thread as small state machines, grouped by context
 * object. A worker opens a hand-off, waits on it and removes it, while the UI side moves it from
 * queued through running to done, or cancels it. Closing a context cancels its pending hand-offs
 * where possible and refuses new ones until it is reopened; destroying it drops its entry. Where
 * both are held, PostingMutex is taken before the table's mutex, and the table's mutex is released
 * before hand-offs are cancelled.
 */
#include "ui/hand_off.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

#include "ui/invoke.h"

namespace lumetra::ui {

namespace detail {

// Begin and CancelDeferred decide under the same lock, so a hand-off cancelled while queued can no
// longer start.
bool HandOff::Begin() {
  std::lock_guard lock(mutex_);
  if (state_ != State::kQueued) return false;
  state_ = State::kRunning;
  return true;
}

void HandOff::Finish() {
  {
    std::lock_guard lock(mutex_);
    // A running hand-off may have been cancelled through its canceller meanwhile. That state must
    // stay, so that Wait still reports false.
    if (state_ != State::kRunning) return;
    state_ = State::kDone;
    canceller_ = nullptr;
  }
  done_.notify_all();
}

void HandOff::Drop() {
  {
    std::lock_guard lock(mutex_);
    // Once Begin has succeeded, the later destruction of the posted operation ends here without
    // effect.
    if (state_ != State::kQueued) return;
    state_ = State::kCancelled;
  }
  done_.notify_all();
}

void HandOff::Cancel() {
  // CancelDeferred has released the lock by now, so code that the canceller triggers can call
  // Finish on this hand-off without deadlock.
  if (auto canceller = CancelDeferred()) canceller();
}

// An empty result does not mean that nothing was cancelled: a queued hand-off is cancelled and
// yields no canceller either.
std::function<void()> HandOff::CancelDeferred() {
  std::function<void()> canceller;
  {
    std::lock_guard lock(mutex_);
    if (state_ == State::kQueued) {
      state_ = State::kCancelled;
    } else if (state_ == State::kRunning && canceller_) {
      state_ = State::kCancelled;
      canceller = std::move(canceller_);
      canceller_ = nullptr;
    } else {
      return nullptr;
    }
  }
  done_.notify_all();
  return canceller;
}

bool HandOff::IsQueued() {
  std::lock_guard lock(mutex_);
  return state_ == State::kQueued;
}

void HandOff::SetCanceller(std::function<void()> canceller) {
  std::lock_guard lock(mutex_);
  canceller_ = std::move(canceller);
}

bool HandOff::Wait() {
  std::unique_lock lock(mutex_);
  // The predicate is tested before sleeping, so a hand-off that ended before the worker got here
  // is not missed.
  done_.wait(lock, [this] { return state_ == State::kDone || state_ == State::kCancelled; });
  return state_ == State::kDone;
}

std::mutex& PostingMutex() {
  static std::mutex mutex;
  return mutex;
}

namespace {

struct ContextHandOffs {
  // A count, not a flag: after two Close calls, one Reopen leaves the context closed.
  int closing = 0;
  bool watched = false;
  std::vector<std::shared_ptr<HandOff>> pending;
};

// Every context with waiting workers or a closing mark.
class HandOffTable {
 public:
  static HandOffTable& Instance() {
    static HandOffTable table;
    return table;
  }

  std::shared_ptr<HandOff> Open(QObject* context) {
    auto handOff = std::make_shared<HandOff>();
    bool watch = false;
    {
      std::lock_guard lock(mutex_);
      if (EntryLocked(context, watch).closing > 0) return nullptr;
    }
    // The context is watched before the hand-off is listed, so that its deletion always
    // finds and releases the waiting worker.
    if (watch) Watch(context);
    std::lock_guard lock(mutex_);
    // The lock was released in between, so the entry is looked up afresh: the context may have
    // been closed, or deleted along with its entry.
    auto it = entries_.find(context);
    if (it == entries_.end() || it->second.closing > 0) return nullptr;
    it->second.pending.push_back(handOff);
    return handOff;
  }

  void Remove(QObject* context, const std::shared_ptr<HandOff>& handOff) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(context);
    if (it == entries_.end()) return;
    auto& pending = it->second.pending;
    pending.erase(std::remove(pending.begin(), pending.end(), handOff), pending.end());
  }

  void Close(QObject* context) {
    std::vector<std::shared_ptr<HandOff>> pending;
    bool watch = false;
    {
      std::lock_guard lock(mutex_);
      ContextHandOffs& entry = EntryLocked(context, watch);
      ++entry.closing;
      // Copied rather than moved, since a woken worker removes its own hand-off. The copy lets the
      // cancelling below run without the table's lock.
      pending = entry.pending;
    }
    if (watch) Watch(context);
    for (const auto& handOff : pending) handOff->Cancel();
  }

  void Reopen(QObject* context) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(context);
    if (it != entries_.end() && it->second.closing > 0) --it->second.closing;
  }

  bool Closed(const QObject* context) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(context);
    return it != entries_.end() && it->second.closing > 0;
  }

  int Pending(const QObject* context) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(context);
    return it == entries_.end() ? 0 : static_cast<int>(it->second.pending.size());
  }

 private:
  ContextHandOffs& EntryLocked(QObject* context, bool& watch) {
    ContextHandOffs& entry = entries_[context];
    // Claimed under the caller's lock, so of several threads arriving together just one connects
    // the destroyed handler.
    watch = !entry.watched;
    entry.watched = true;
    return entry;
  }

  // A deleted context releases its waiting workers and its entry (its address may be reused).
  void Watch(QObject* context) {
    std::lock_guard posting(PostingMutex());
    QObject::connect(context, &QObject::destroyed, [this, context] {
      // Cancelled under the posting lock: a worker that has not posted yet sees the
      // cancellation and never touches the departing context.
      std::vector<std::function<void()>> cancellers;
      {
        std::lock_guard postingLock(PostingMutex());
        cancellers = Forget(context);
      }
      // The cancellers run after the posting lock is released, because that mutex is not recursive
      // and they may reach code that takes it.
      for (auto& c : cancellers) c();
    });
  }

  // Drops the context's entry and cancels its hand-offs; hands back their cancellers.
  std::vector<std::function<void()>> Forget(const QObject* context) {
    std::vector<std::shared_ptr<HandOff>> pending;
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(context);
      if (it == entries_.end()) return {};
      pending = std::move(it->second.pending);
      // The entry goes before the workers are woken; their later Remove then finds no entry and
      // returns.
      entries_.erase(it);
    }
    std::vector<std::function<void()>> cancellers;
    for (const auto& handOff : pending) {
      if (auto c = handOff->CancelDeferred()) cancellers.push_back(std::move(c));
    }
    return cancellers;
  }

  std::mutex mutex_;
  std::unordered_map<const QObject*, ContextHandOffs> entries_;
};

}  // namespace

std::shared_ptr<HandOff> OpenHandOff(QObject* context) {
  return HandOffTable::Instance().Open(context);
}

void CloseHandOff(QObject* context, const std::shared_ptr<HandOff>& handOff) {
  HandOffTable::Instance().Remove(context, handOff);
}

}  // namespace detail

void CloseHandOffs(QObject* context) {
  detail::HandOffTable::Instance().Close(context);
}
void ReopenHandOffs(QObject* context) {
  detail::HandOffTable::Instance().Reopen(context);
}
bool HandOffsClosed(const QObject* context) {
  return detail::HandOffTable::Instance().Closed(context);
}
int PendingHandOffs(const QObject* context) {
  return detail::HandOffTable::Instance().Pending(context);
}

}  // namespace lumetra::ui
