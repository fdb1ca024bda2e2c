// Discovery: the device query in rounds (broadcast, and unicast to the searched ranges) and the
// collection of the answers.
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

// The query kind that asks every device, Tx and Rx.
inline constexpr int kQueryAllKinds = 2;

// True for a complete device query reply of its full length; anything else a scan skips.
bool IsQueryReply(const CommandSet& item);

// The longest a scan of `durationMs` runs once it has listed `devicesAdded` new devices, when
// each of its rounds spends `sweepMs` on paced unicast queries to the searched ranges.
int ScanTimeLimitMs(int durationMs, int devicesAdded = 0, int sweepMs = 0);

// The time one round's unicast queries take at the pace in force: every host of the searched
// ranges (ActiveSubnetSettings) that lies outside the console's own subnet. 0 with no range.
int SubnetSweepMs();

// True for a device that answered from outside the console's own subnet (behind a router).
bool IsRemoteDevice(const DeviceInfo& device);

// Sends the device query by UDP; 0, or -1 when it cannot be coded.
int IptvSendDeviceQuery(const Ipv4& target, const tQueryRule& rule);

// Runs duration / 1000 + 1 query rounds and fills the registry, sorted at the end. Each round
// sends the query to the directed broadcast address and then, paced, by unicast to every host of
// the searched ranges outside the console's subnet, reading answers between the sends. A round
// ends after a second without a query reply; the whole scan ends within ScanTimeLimitMs(duration,
// devices listed, SubnetSweepMs()). A device that answers from a searched range outside the
// console's subnet is reached by unicast for requests by hardware address from then on.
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

// The scan of a request by hardware address when ranges are searched (ActiveSubnetSettings):
// it finds where the device is, and ends as soon as the device has answered. True when it did
// (it is then in the registry); without searched ranges nothing is sent and false is returned.
bool ScanForDevice(const MacAddress& mac, int durationMs);

}  // namespace lumetra
