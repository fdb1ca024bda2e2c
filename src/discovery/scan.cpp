#include "discovery/scan.h"

#include <chrono>

#include "discovery/registry.h"
#include "link/packet_io.h"

namespace lumetra {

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
  const tQueryRule rule{queryKind};
  const Ipv4 target = {255, 255, 255, 255};
  const int rounds = durationMs / 1000 + 1;
  uint8_t buffer[kReceiveBufferSize];
  for (int round = 0; round < rounds && !stopRequested(); ++round) {
    IptvSendDeviceQuery(target, rule);
    // A round ends after a second without a usable datagram. A stray or unusable one is skipped
    // (the link has logged it) without ending the round or making it longer.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyWaitMs);
    while (!stopRequested()) {
      const int n = DataReadUntil(false, buffer, sizeof buffer, nullptr, deadline);
      if (n <= 0) break;
      deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyWaitMs);
      CommandSet item;
      if (AssembleReply(false, buffer, n, 0, item, nullptr) == 1 &&
          item.status == kStatusComplete && item.commandId == kDeviceQueryReplyId) {
        IptvAddDeviceInfo(item);
      }
    }
  }
  SortRegistryLists();
  ResetReplyAssembly(false);
}

}  // namespace lumetra
