/*
 * Runs the link, reply assembly and registry resets in turn for tests.
 */
#include "protocol/process_state.h"

#include "discovery/registry.h"
#include "link/link.h"
#include "protocol/codec.h"

namespace lumetra {

void ResetProcessStateForTests() {
  ResetLinkStateForTests();
  IptvResetReceiveState(2000);
  ResetRegistryForTests();
}

}  // namespace lumetra
