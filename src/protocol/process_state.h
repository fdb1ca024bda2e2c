// One reset of every process-global protocol state, for tests.
#pragma once

namespace lumetra {

// Closes the link, clears its addresses, both reply assemblies (stale limit 2000) and the
// device registry.
void ResetProcessStateForTests();

}  // namespace lumetra
