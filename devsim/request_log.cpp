/*
 * Numbers requests as they arrive and later stamps the answer time on them, finding an entry by
 * its distance from the oldest one kept.
 */
#include "devsim/request_log.h"

namespace lumetra::devsim {

uint64_t RequestLog::Add(ReceivedRequest request) {
  request.sequence = next_++;
  entries_.push_back(std::move(request));
  if (limit_ != 0 && entries_.size() > limit_) entries_.pop_front();
  return entries_.back().sequence;
}

void RequestLog::MarkAnswered(uint64_t sequence, std::chrono::steady_clock::time_point at) {
  // An entry already dropped or cleared is ignored; with 5 in front, sequence 7 is index 2.
  if (entries_.empty() || sequence < entries_.front().sequence) return;
  const uint64_t index = sequence - entries_.front().sequence;
  if (index < entries_.size()) entries_[index].answeredAt = at;
}

std::vector<ReceivedRequest> RequestLog::All() const {
  return std::vector<ReceivedRequest>(entries_.begin(), entries_.end());
}

}  // namespace lumetra::devsim
