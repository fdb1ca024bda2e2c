#include "discovery/scan.h"

#include <algorithm>
#include <chrono>

#include "discovery/registry.h"
#include "link/link.h"
#include "link/log.h"
#include "link/packet_io.h"
#include "link/subnets.h"
#include "protocol/device_routes.h"

namespace lumetra {
namespace {

using Clock = std::chrono::steady_clock;

// How often the paced sends ask whether the scan is to stop.
constexpr uint32_t kStopCheckEvery = 64;

// The hosts a round's unicast queries go to: the searched ranges' hosts outside the console's
// own subnet (its broadcast reaches the rest), each once.
bool SweepTakes(const Ipv4& host, const std::vector<Ipv4Range>& ranges, size_t rangeIndex) {
  if (LinkSubnetMask() != Ipv4{} && !OutsideLinkSubnet(host)) return false;
  // A host of two overlapping ranges is queried in the first of them only.
  for (size_t i = 0; i < rangeIndex; ++i) {
    if (RangeContains(ranges[i], host)) return false;
  }
  return true;
}

uint64_t SweepHostCount(const std::vector<Ipv4Range>& ranges) {
  uint64_t count = 0;
  for (size_t r = 0; r < ranges.size(); ++r) {
    for (uint32_t i = 0; i < HostCount(ranges[r]); ++i) {
      if (SweepTakes(HostAt(ranges[r], i), ranges, r)) ++count;
    }
  }
  return count;
}

int SweepMs(const SubnetSettings& settings) {
  if (settings.ranges.empty()) return 0;
  const uint64_t hosts = SweepHostCount(settings.ranges);
  const auto rate = static_cast<uint64_t>(std::max(settings.queryRate, 1));
  return static_cast<int>((hosts * 1000 + rate - 1) / rate);
}

// Where later requests by hardware address to this device go.
void NoteRoute(const CommandSet& item) {
  DeviceInfo info;
  if (!DecodeQueryReply(item.value, item.valueLength, info)) return;
  if (info.kind != kKindRx && info.kind != kKindTx) return;
  const Ipv4 ip = info.Ip();
  NoteDeviceAddress(info.Mac(), ip, OutsideLinkSubnet(ip) && InSearchedSubnets(ip));
}

}  // namespace

bool IsQueryReply(const CommandSet& item) {
  return item.status == kStatusComplete && item.commandId == kDeviceQueryReplyId &&
         item.valueLength == kQueryReplyLength &&
         item.value.size() >= static_cast<size_t>(kQueryReplyLength);
}

int ScanTimeLimitMs(int durationMs, int devicesAdded, int sweepMs) {
  const int rounds = std::max(durationMs, 0) / 1000 + 1;
  return std::max(durationMs, 0) + kReplyWaitMs + kScanMarginMs +
         std::max(devicesAdded, 0) * kScanMarginPerDeviceMs + rounds * std::max(sweepMs, 0);
}

int SubnetSweepMs() {
  return SweepMs(ActiveSubnetSettings());
}

bool IsRemoteDevice(const DeviceInfo& device) {
  return OutsideLinkSubnet(device.Ip());
}

int IptvSendDeviceQuery(const Ipv4& target, const tQueryRule& rule) {
  CommandSet query;
  query.commandId = kDeviceQueryId;
  query.value = QueryValue(rule);
  query.valueLength = static_cast<int32_t>(query.value.size());
  CommandStream stream;
  if (EncodeCommandSet(query, stream) != 0) return -1;
  DataWrite(target, false, stream.data.data(), stream.length);
  FreeCommandStream(stream);
  return 0;
}

void IptvScanDevices(int queryKind, int durationMs) {
  IptvScanDevices(queryKind, durationMs, [] { return false; });
}

void IptvScanDevices(int queryKind, int durationMs, const std::function<bool()>& stopRequested) {
  IptvScanDevices(queryKind, durationMs, ScanPauses{.stopRequested = stopRequested});
}

void IptvScanDevices(int queryKind, int durationMs, const ScanPauses& pauses) {
  const tQueryRule rule{queryKind};
  const Ipv4 target = {255, 255, 255, 255};
  const int rounds = durationMs / 1000 + 1;
  const auto stopRequested = [&] { return pauses.stopRequested && pauses.stopRequested(); };
  const SubnetSettings subnets = ActiveSubnetSettings();
  const int sweepMs = SweepMs(subnets);
  // The unicast query: the same bytes as the broadcast one, coded and enciphered once.
  CommandSet query;
  query.commandId = kDeviceQueryId;
  query.value = QueryValue(rule);
  query.valueLength = static_cast<int32_t>(query.value.size());
  CommandStream stream;
  const bool unicastCoded = !subnets.ranges.empty() && EncodeCommandSet(query, stream) == 0;
  // Whatever arrives, the scan ends by its set time, the paced sends, the last quiet second and
  // a margin that grows only with the devices it lists; time lent to other work is added.
  const Clock::time_point start = Clock::now();
  Clock::duration paused{};
  int added = 0;
  const auto scanEnd = [&] {
    return start + paused + std::chrono::milliseconds(ScanTimeLimitMs(durationMs, added, sweepMs));
  };
  uint8_t buffer[kReceiveBufferSize];
  auto quietEnd = Clock::now();
  // One datagram read: a query reply is entered (and extends the round's quiet second);
  // anything else (a stray datagram, junk that happens to decipher, another command's reply)
  // is skipped.
  const auto take = [&](int n) {
    // A reply comes whole in one datagram: nothing a stray datagram left half-read may take
    // in the next one.
    ResetReplyAssembly(false);
    CommandSet item;
    if (AssembleReply(false, buffer, n, 0, item, nullptr) == 1 && item.status == kStatusComplete &&
        item.commandId == kDeviceQueryReplyId) {
      if (IsQueryReply(item)) {
        quietEnd = Clock::now() + std::chrono::milliseconds(kReplyWaitMs);
        NoteRoute(item);
      }
      added += IptvAddDeviceInfo(item) ? 1 : 0;  // checks and logs a short one
    }
  };
  // The round's unicast queries, `queryRate` a second, with the answers read between them.
  const auto sweep = [&]() -> uint64_t {
    const UdpRequestSender sender(stream.data.data(), stream.length);
    if (!sender.valid()) return 0;
    const Clock::time_point sweepStart = Clock::now();
    uint64_t sent = 0;
    for (size_t r = 0; r < subnets.ranges.size(); ++r) {
      const Ipv4Range& range = subnets.ranges[r];
      for (uint32_t i = 0; i < HostCount(range); ++i) {
        const Ipv4 host = HostAt(range, i);
        if (!SweepTakes(host, subnets.ranges, r)) continue;
        if (sent % kStopCheckEvery == 0 && (stopRequested() || Clock::now() >= scanEnd())) {
          return sent;
        }
        const auto due =
            sweepStart +
            std::chrono::microseconds(sent * 1000000 / static_cast<uint64_t>(subnets.queryRate));
        while (WaitForReply(false, due)) {
          bool arrived = false;
          const int n = DataRead(false, buffer, sizeof buffer, nullptr, arrived);
          if (n < 0) break;
          if (n > 0) take(n);
        }
        sender.SendTo(host);
        ++sent;
      }
    }
    return sent;
  };
  for (int round = 0; round < rounds && !stopRequested() && Clock::now() < scanEnd(); ++round) {
    IptvSendDeviceQuery(target, rule);
    if (unicastCoded) {
      const uint64_t sent = sweep();
      LogLine("device query sent by unicast to %llu addresses of the searched subnets\n",
              static_cast<unsigned long long>(sent));
    }
    // A round ends after a second without a query reply.
    quietEnd = std::max(quietEnd, Clock::now() + std::chrono::milliseconds(kReplyWaitMs));
    bool moreWork = false;
    while (!stopRequested()) {
      const auto roundEnd = std::min(quietEnd, scanEnd());
      auto deadline = roundEnd;
      if (pauses.pause) {
        deadline =
            std::min(deadline, moreWork ? Clock::now()
                                        : Clock::now() + std::chrono::milliseconds(pauses.sliceMs));
      }
      const int n = DataReadUntil(false, buffer, sizeof buffer, nullptr, deadline);
      if (n < 0) break;
      if (n == 0) {
        // Quiet for a slice: other work on the link may run, outside the scan's own time.
        if (!pauses.pause || Clock::now() >= roundEnd) break;
        const Clock::time_point lent = Clock::now();
        moreWork = pauses.pause();
        paused += Clock::now() - lent;
        continue;
      }
      take(n);
    }
  }
  if (unicastCoded) FreeCommandStream(stream);
  SortRegistryLists();
  ResetReplyAssembly(false);
}

bool ScanForDevice(const MacAddress& mac, int durationMs) {
  if (ActiveSubnetSettings().ranges.empty()) return false;
  IptvCreateDeviceInfoDb();
  IptvScanDevices(kQueryAllKinds, durationMs, [&] { return RegistryHoldsMac(mac); });
  return RegistryHoldsMac(mac);
}

}  // namespace lumetra
