#include "operations/scan_run.h"

#include <mutex>

#include "discovery/registry.h"
#include "protocol/codec.h"
#include "protocol/command_types.h"
#include "protocol/engine.h"

namespace lumetra {

void ClearRegistry() {
  IptvCreateDeviceInfoDb();
  std::lock_guard registry(DeviceInfoDbMutex());
  IptvClearDeviceArray(1);
  IptvClearDeviceArray(0);
}

void ClearAndScan(int durationMs, const ScanPauses& pauses) {
  IptvResetReceiveState(kReplyStaleLimitMs);
  ClearRegistry();
  // Query answers that a request run in a pause reads are not lost to the scan.
  const ForeignReplyScope keepAnswers([](const CommandSet& item) {
    if (item.commandId == kDeviceQueryReplyId) IptvAddDeviceInfo(item);
  });
  IptvScanDevices(kQueryAllKinds, durationMs, pauses);
}

}  // namespace lumetra
