// Ctrl-C as a request to stop at the next whole step: while an InterruptFlag lives, SIGINT
// only sets a flag, which the run looks at between steps (between devices, say), so that it
// stops with a report of what it did instead of ending in the middle of a step.
#pragma once

namespace lumetra::cli {

class InterruptFlag {
 public:
  // Installs the handler (one flag at a time); the previous handling comes back at the end.
  InterruptFlag();
  ~InterruptFlag();
  InterruptFlag(const InterruptFlag&) = delete;
  InterruptFlag& operator=(const InterruptFlag&) = delete;

  // True once SIGINT came while the flag lived.
  bool Raised() const;
};

}  // namespace lumetra::cli
