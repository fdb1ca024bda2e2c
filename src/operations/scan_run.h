// Clear and scan: the registry emptied, the receive state of an earlier exchange dropped, and
// a fresh device query in rounds. Every front end scans through it.
#pragma once

#include "discovery/scan.h"

namespace lumetra {

// Empties both registry lists in one step under the registry lock: a reader sees the lists
// either as they were or empty, never one list cleared and the other not, nor a list half
// freed.
void ClearRegistry();

// Clears the registry (ClearRegistry), drops partial replies of an earlier exchange and scans
// for `durationMs` (bounded by ScanTimeLimitMs, cut short by `pauses.stopRequested`, letting
// other exchanges run in `pauses.pause`). Device answers that a request read in a pause are
// entered into the registry too. The lists are sorted at the end, also when stopped.
void ClearAndScan(int durationMs, const ScanPauses& pauses = {});

}  // namespace lumetra
