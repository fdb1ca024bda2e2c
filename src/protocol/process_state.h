// One reset of every process-global protocol state, for tests.
#pragma once

namespace lumetra {

// Closes the link, clears its addresses and both reply assemblies (stale limit 2000).
void ResetProcessStateForTests();

}  // namespace lumetra
