/*
 * Reads one device's setup record with the family's own read function and stores it even when a
 * get failed, so a caller has to test Ok() before using the record.
 */
#include "operations/setup_read.h"

#include "protocol/engine.h"

namespace lumetra::operations {

SetupRead ReadSetup(DeviceFamily family, const Ipv4& device) {
  const BeforeRequest before = [](std::string_view) { ClearLastRequestResult(); };
  SetupRead out;
  if (family == DeviceFamily::kTx) {
    TxSetupInfo info{};
    out.outcome = ReadTxSetup(device, info, ReadPolicy::kStopAtFirstFailure, before);
    out.record = info;
  } else {
    RxSetupInfo info{};
    out.outcome = ReadRxSetup(device, info, ReadPolicy::kStopAtFirstFailure, before);
    out.record = info;
  }
  return out;
}

}  // namespace lumetra::operations
