// One reset of every process-global state of the core, for tests and benchmarks: closes the
// link and clears its addresses, both reply assemblies (stale limit 2000) and the registry.
#pragma once

#include "discovery/registry.h"
#include "link/link.h"
#include "protocol/codec.h"

namespace lumetra {

inline void ResetProcessStateForTests() {
  ResetLinkStateForTests();
  IptvResetReceiveState(2000);
  ResetRegistryForTests();
}

}  // namespace lumetra
