// Discovery: the broadcast device query in rounds and the collection of the answers.
#pragma once

#include <functional>

#include "discovery/device_info.h"
#include "link/ipv4.h"

namespace lumetra {

// Sends the device query by UDP; 0, or -1 when it cannot be coded.
int IptvSendDeviceQuery(const Ipv4& target, const tQueryRule& rule);

// Runs duration / 1000 + 1 query rounds and fills the registry, sorted at the end.
void IptvScanDevices(int queryKind, int durationMs);
// The same scan, cut short when `stopRequested` answers true: it is asked before each round and
// after each receive wait (at most a second apart). The lists found so far are still sorted.
void IptvScanDevices(int queryKind, int durationMs, const std::function<bool()>& stopRequested);

}  // namespace lumetra
