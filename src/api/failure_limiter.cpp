#include "api/failure_limiter.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace lumetra::api {

int FailureLimiter::SecondsLocked(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(address);
  if (it == entries_.end() || it->second.lockedUntil <= now) return 0;
  const auto left = it->second.lockedUntil - now;
  // Rounded up: a client that waits that long is let in.
  return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(left).count());
}

void FailureLimiter::Failed(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (entries_.size() >= kMaxAddresses && entries_.count(address) == 0) Forget(now);
  Entry& e = entries_[address];
  if (e.failures == 0 || now - e.firstFailure > kWindow) {
    e.failures = 0;
    e.firstFailure = now;
  }
  if (++e.failures >= kMaxFailures) {
    e.lockedUntil = now + kLockout;
    e.failures = 0;
  }
}

void FailureLimiter::Succeeded(const std::string& address) {
  std::lock_guard lock(mutex_);
  entries_.erase(address);
}

void FailureLimiter::Forget(Clock::time_point now) {
  // Entries that lock nothing and count nothing within the window go first.
  std::erase_if(entries_, [&](const auto& item) {
    return item.second.lockedUntil <= now && now - item.second.firstFailure > kWindow;
  });
  if (entries_.size() < kMaxAddresses) return;
  // Still full: a quarter goes at once (so an address after the next does not search again),
  // the counts begun longest ago; locked addresses only when every other is gone, the locks
  // that end first.
  using Item = std::map<std::string, Entry>::iterator;
  std::vector<Item> items;
  items.reserve(entries_.size());
  for (auto it = entries_.begin(); it != entries_.end(); ++it) items.push_back(it);
  const auto sooner = [&](const Item& a, const Item& b) {
    const bool aLocked = a->second.lockedUntil > now, bLocked = b->second.lockedUntil > now;
    if (aLocked != bLocked) return bLocked;
    return aLocked ? a->second.lockedUntil < b->second.lockedUntil
                   : a->second.firstFailure < b->second.firstFailure;
  };
  const auto cut = items.begin() + static_cast<std::ptrdiff_t>(kMaxAddresses / 4);
  std::nth_element(items.begin(), cut, items.end(), sooner);
  for (auto it = items.begin(); it != cut; ++it) entries_.erase(*it);
}

}  // namespace lumetra::api
