// One reset of every process-global state of the core, for tests and benchmarks: closes the
// link and clears its addresses, both reply assemblies (stale limit 2000), the registry, the
// searched ranges and where routed devices were found.
#pragma once

#include "discovery/registry.h"
#include "link/link.h"
#include "link/subnets.h"
#include "protocol/codec.h"
#include "protocol/device_routes.h"

namespace lumetra {

inline void ResetProcessStateForTests() {
  ResetLinkStateForTests();
  IptvResetReceiveState(2000);
  ResetRegistryForTests();
  SetSubnetSettings({});
  ForgetDeviceRoutes();
}

}  // namespace lumetra
