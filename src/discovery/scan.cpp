#include "discovery/scan.h"

#include <algorithm>
#include <chrono>

#include "discovery/registry.h"
#include "link/packet_io.h"

namespace lumetra {

bool IsQueryReply(const CommandSet& item) {
  return item.status == kStatusComplete && item.commandId == kDeviceQueryReplyId &&
         item.valueLength == kQueryReplyLength &&
         item.value.size() >= static_cast<size_t>(kQueryReplyLength);
}

int ScanTimeLimitMs(int durationMs, int devicesAdded) {
  return std::max(durationMs, 0) + kReplyWaitMs + kScanMarginMs +
         std::max(devicesAdded, 0) * kScanMarginPerDeviceMs;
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
  using Clock = std::chrono::steady_clock;
  const tQueryRule rule{queryKind};
  const Ipv4 target = {255, 255, 255, 255};
  const int rounds = durationMs / 1000 + 1;
  const auto stopRequested = [&] { return pauses.stopRequested && pauses.stopRequested(); };
  // Whatever arrives, the scan ends by its set time, the last quiet second and a margin that
  // grows only with the devices it lists; time lent to other work is added.
  const Clock::time_point start = Clock::now();
  Clock::duration paused{};
  int added = 0;
  const auto scanEnd = [&] {
    return start + paused + std::chrono::milliseconds(ScanTimeLimitMs(durationMs, added));
  };
  uint8_t buffer[kReceiveBufferSize];
  for (int round = 0; round < rounds && !stopRequested() && Clock::now() < scanEnd(); ++round) {
    IptvSendDeviceQuery(target, rule);
    // A round ends after a second without a query reply. Anything else (a stray datagram, junk
    // that happens to decipher, another command's reply) is skipped and does not extend it.
    auto quietEnd = Clock::now() + std::chrono::milliseconds(kReplyWaitMs);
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
        if (!pauses.pause || Clock::now() >= roundEnd) break;
        const Clock::time_point lent = Clock::now();
        moreWork = pauses.pause();
        paused += Clock::now() - lent;
        continue;
      }
      // A reply comes whole in one datagram: nothing a stray datagram left half-read may take
      // in the next one.
      ResetReplyAssembly(false);
      CommandSet item;
      if (AssembleReply(false, buffer, n, 0, item, nullptr) == 1 &&
          item.status == kStatusComplete && item.commandId == kDeviceQueryReplyId) {
        if (IsQueryReply(item)) quietEnd = Clock::now() + std::chrono::milliseconds(kReplyWaitMs);
        added += IptvAddDeviceInfo(item) ? 1 : 0;  // checks and logs a short one
      }
    }
  }
  SortRegistryLists();
  ResetReplyAssembly(false);
}

}  // namespace lumetra
