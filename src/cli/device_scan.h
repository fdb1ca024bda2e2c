// The scan every command that needs the devices of the network runs (with the link started).
#pragma once

namespace lumetra::cli {

// Empties the registry and fills it with the devices that answer the query rounds of
// `seconds` (Tx and Rx).
void ScanIntoRegistry(int seconds);

}  // namespace lumetra::cli
