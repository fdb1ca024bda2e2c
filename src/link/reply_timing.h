// How long a request waits for its answer. The defaults are the devices' own timing, which every
// program keeps; a test over simulated devices that answer at once sets a shorter one, so that a
// silent device does not hold it for seconds. Read by every request, on any thread.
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

// Sets the timing of the requests that start from now on (StartLinkWithAddress sets it as the
// link starts; otherwise set it while no request runs); a wait below 1 ms or a pause below 0 ms
// is raised to that.
void SetReplyTiming(const ReplyTiming& timing);
ReplyTiming CurrentReplyTiming();

}  // namespace lumetra
