#include "link/reply_timing.h"

#include <algorithm>
#include <atomic>

namespace lumetra {
namespace {

// Atomic: set by the thread that starts the link, read by every request thread.
std::atomic<int> gWaitMs{kReplyWaitMs};
std::atomic<int> gAttemptPauseMs{kAttemptPauseMs};

}  // namespace

void SetReplyTiming(const ReplyTiming& timing) {
  gWaitMs.store(std::max(timing.waitMs, 1), std::memory_order_relaxed);
  gAttemptPauseMs.store(std::max(timing.attemptPauseMs, 0), std::memory_order_relaxed);
}

ReplyTiming CurrentReplyTiming() {
  return {.waitMs = gWaitMs.load(std::memory_order_relaxed),
          .attemptPauseMs = gAttemptPauseMs.load(std::memory_order_relaxed)};
}

}  // namespace lumetra
