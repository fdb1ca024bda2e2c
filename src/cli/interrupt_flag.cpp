#include "cli/interrupt_flag.h"

#include <signal.h>

#include <atomic>

namespace lumetra::cli {
namespace {

// Set by the handler, read by the run: a lock-free atomic is safe to touch in a handler.
std::atomic<bool> gRaised{false};
static_assert(std::atomic<bool>::is_always_lock_free);

struct sigaction gPrevious {};

extern "C" void OnInterrupt(int) {
  gRaised.store(true, std::memory_order_relaxed);
}

}  // namespace

InterruptFlag::InterruptFlag() {
  gRaised.store(false);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // Calls waiting on a socket go on rather than fail: the current step ends normally.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &gPrevious);
}

InterruptFlag::~InterruptFlag() {
  sigaction(SIGINT, &gPrevious, nullptr);
}

bool InterruptFlag::Raised() const {
  return gRaised.load(std::memory_order_relaxed);
}

}  // namespace lumetra::cli
