// The fault profiles of the soak: which misbehaviour a simulated device shows, drawn at random.
#pragma once

#include <random>
#include <string>

#include "devsim/faults.h"

namespace lumetra::bench {

struct FaultProfile {
  std::string name;  // "healthy" for a device without faults
  devsim::DeviceFaults faults;
};

// With probability faultyPercent / 100 one fault drawn from the table, else healthy. Faults
// that cost a whole reply wait (silence, refused reply connections, dropped answers) are
// drawn less often than the ones that end a request at once, so that the soak's wall time
// stays in minutes.
FaultProfile DrawFaultProfile(std::mt19937& rng, int faultyPercent);

// The longest answer delay a profile can have (the scan waits for it).
inline constexpr int kMaxFaultDelayMs = 800;

}  // namespace lumetra::bench
