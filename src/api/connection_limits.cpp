/*
 * Counts open connections under one mutex. Acquire hands out a Slot whose destruction gives the
 * place back, so the limits object must outlive its slots.
 */
#include "api/connection_limits.h"

#include <utility>

namespace lumetra::api {

// Clearing the source's owner keeps Acquire's temporary from calling Release while the mutex is
// held.
ConnectionLimits::Slot::Slot(Slot&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), address_(std::move(other.address_)) {}

ConnectionLimits::Slot::~Slot() {
  if (owner_ != nullptr) owner_->Release(address_);
}

std::optional<ConnectionLimits::Slot> ConnectionLimits::Acquire(const std::string& address) {
  std::lock_guard lock(mutex_);
  size_t& mine = byAddress_[address];
  if (open_ >= total_ || mine >= perAddress_) {
    // The lookup above created this entry; a refusal must not leave it behind.
    if (mine == 0) byAddress_.erase(address);
    return std::nullopt;
  }
  ++mine;
  ++open_;
  return Slot(this, address);
}

size_t ConnectionLimits::Open() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void ConnectionLimits::Release(const std::string& address) {
  std::lock_guard lock(mutex_);
  --open_;
  if (const auto it = byAddress_.find(address); it != byAddress_.end() && --it->second == 0) {
    byAddress_.erase(it);
  }
}

}  // namespace lumetra::api
