#include "api/event_log.h"

#include <algorithm>

namespace lumetra::api {

EventLog::EventLog(size_t backlog) : backlog_(std::max<size_t>(backlog, 1)) {}

uint64_t EventLog::Add(std::string type, const nlohmann::json& data) {
  uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    id = ++latest_;
    events_.push_back(
        {id, std::move(type), data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
    if (events_.size() > backlog_) events_.pop_front();
  }
  added_.notify_all();
  return id;
}

uint64_t EventLog::LatestId() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

EventLog::Read EventLog::WaitAfter(uint64_t afterId, std::chrono::steady_clock::time_point until,
                                   const std::atomic<bool>& cancel) const {
  std::unique_lock lock(mutex_);
  Read read;
  if (afterId > latest_) {
    // An id this log never gave (from before a restart): nothing can be resent.
    read.missed = true;
    return read;
  }
  added_.wait_until(lock, until, [&] { return cancel.load() || latest_ > afterId; });
  read.cancelled = cancel.load();
  if (latest_ <= afterId) return read;
  const uint64_t oldest = events_.empty() ? latest_ + 1 : events_.front().id;
  if (afterId + 1 < oldest) read.missed = true;
  const auto first = std::lower_bound(events_.begin(), events_.end(), afterId + 1,
                                      [](const Event& e, uint64_t id) { return e.id < id; });
  read.events.assign(first, events_.end());
  return read;
}

void EventLog::WakeReaders() {
  // Under the lock: a reader between its look at `cancel` and its wait cannot miss this.
  std::lock_guard lock(mutex_);
  added_.notify_all();
}

}  // namespace lumetra::api
