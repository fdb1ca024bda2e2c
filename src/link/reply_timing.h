// How long a request waits for its answer. The defaults are the devices' own timing; a program
// sets another before its link starts (the tests do, so that a silent simulated device does not
// hold them for seconds). Read by every request, on any thread.
#pragma once

namespace lumetra {

// How long one DataRead waits for a packet, by default.
inline constexpr int kReplyWaitMs = 1000;
// The pause after a receive attempt that saw no whole answer, by default.
inline constexpr int kAttemptPauseMs = 100;

struct ReplyTiming {
  int waitMs = kReplyWaitMs;
  int attemptPauseMs = kAttemptPauseMs;
};

// Sets the timing of the requests that start from now on; values below 1 ms (wait) or 0 ms
// (pause) are raised to those. Meant to be called before the link starts.
void SetReplyTiming(const ReplyTiming& timing);
ReplyTiming CurrentReplyTiming();

}  // namespace lumetra
