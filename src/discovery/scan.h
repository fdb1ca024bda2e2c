// Discovery: the broadcast device query in rounds and the collection of the answers.
#pragma once

#include <functional>

#include "discovery/device_info.h"
#include "link/ipv4.h"

namespace lumetra {

// Time a scan may take beyond its set duration and last quiet second (device answers, sorting),
// and more for every device it lists: a large network's bursts of answers take their time.
// Datagrams that list no new device (junk, repeated answers) extend nothing; the registry's
// capacity bounds the rest.
inline constexpr int kScanMarginMs = 1000;
inline constexpr int kScanMarginPerDeviceMs = 2;

// True for a complete device query reply of its full length; anything else a scan skips.
bool IsQueryReply(const CommandSet& item);

// The longest a scan of `durationMs` runs once it has listed `devicesAdded` new devices.
int ScanTimeLimitMs(int durationMs, int devicesAdded = 0);

// Sends the device query by UDP; 0, or -1 when it cannot be coded.
int IptvSendDeviceQuery(const Ipv4& target, const tQueryRule& rule);

// Runs duration / 1000 + 1 query rounds and fills the registry, sorted at the end. A round ends
// after a second without a query reply; the whole scan ends within ScanTimeLimitMs(duration).
void IptvScanDevices(int queryKind, int durationMs);
// The same scan, cut short when `stopRequested` answers true: it is asked before each round and
// after each receive wait (at most a second apart). The lists found so far are still sorted.
void IptvScanDevices(int queryKind, int durationMs, const std::function<bool()>& stopRequested);

// Where a scan lets other exchanges on the link run: between its receive waits, while no answer
// is coming in. The caller's `pause` runs them (on the scan's thread) and returns true when more
// wait; it is called again right after that, or after `sliceMs` more without a datagram. The
// time spent in it does not count toward the scan's limit, and answers that arrive meanwhile
// are read once it returns (or taken by the requests it makes, see ForeignReplyScope).
struct ScanPauses {
  std::function<bool()> stopRequested{};  // as above; may be empty
  std::function<bool()> pause{};
  int sliceMs = 5;
};
void IptvScanDevices(int queryKind, int durationMs, const ScanPauses& pauses);

}  // namespace lumetra
