#include "operations/device_status.h"

#include "protocol/engine.h"
#include "protocol/unicast_common.h"
#include "protocol/unicast_rx.h"

namespace lumetra::operations {

const char* StatusRequestName(StatusGet get) {
  switch (get) {
    case StatusGet::kLink:
      return "IptvTxGetLanStatus";
    case StatusGet::kVideoLock:
      return "IptvTxGetVideoLockMode";
    case StatusGet::kHdcp:
      return "IptvTxGetVideoHdcpMode";
    case StatusGet::kTxIp:
      return "IptvRxGetTxIp";
  }
  return "";
}

StatusRead ReadDeviceStatus(const Ipv4& device, bool withTxIp) {
  StatusRead out;
  DeviceStatus& s = out.status;
  const auto get = [&](StatusGet which, auto&& request) {
    if (out.failed) return;
    ClearLastRequestResult();
    if (request() != 0) out.failed = which;
  };
  get(StatusGet::kLink, [&] { return IptvTxGetLanStatus(device, s.link); });
  get(StatusGet::kVideoLock, [&] { return IptvTxGetVideoLockMode(device, s.videoLock); });
  get(StatusGet::kHdcp, [&] { return IptvTxGetVideoHdcpMode(device, s.hdcp); });
  if (withTxIp) get(StatusGet::kTxIp, [&] { return IptvRxGetTxIp(device, s.txIp); });
  if (out.failed) s = {};
  return out;
}

bool LinkUp(const Ipv4& device) {
  int link = 0;
  ClearLastRequestResult();
  return IptvTxGetLanStatus(device, link) == 0 && link == 1;
}

}  // namespace lumetra::operations
