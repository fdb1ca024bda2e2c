// The bounded log of requests the devices took in. Not locked itself: the simulator
// guards it with its own lock.
#pragma once

#include <deque>

#include "devsim/simulator.h"

namespace lumetra::devsim {

class RequestLog {
 public:
  explicit RequestLog(size_t limit) : limit_(limit) {}
  // Gives the entry its sequence number and returns it.
  uint64_t Add(ReceivedRequest request);
  void MarkAnswered(uint64_t sequence, std::chrono::steady_clock::time_point at);
  std::vector<ReceivedRequest> All() const;
  void Clear() { entries_.clear(); }

 private:
  size_t limit_;
  uint64_t next_ = 1;
  std::deque<ReceivedRequest> entries_;  // consecutive sequence numbers
};

}  // namespace lumetra::devsim
