// The status of one device as the setup pages show it and lumetrad watches it: link, video
// lock and HDCP, and for a receiver the address of the transmitter it receives. The gets both
// families share go under their Tx names, in this order, and the read stops at the first that
// fails: a status half read from a device that stopped answering would mislead.
#pragma once

#include <optional>

#include "link/ipv4.h"

namespace lumetra::operations {

// The gets of a status read, in the order they are sent.
enum class StatusGet { kLink, kVideoLock, kHdcp, kTxIp };

// "IptvTxGetLanStatus", "IptvTxGetVideoLockMode", "IptvTxGetVideoHdcpMode", "IptvRxGetTxIp".
const char* StatusRequestName(StatusGet get);

struct DeviceStatus {
  int link = 0;       // 1: link up
  int videoLock = 0;  // 1: video locked
  int hdcp = 0;       // the device's HDCP mode, 0 off
  Ipv4 txIp{};        // a receiver's transmitter, when it was asked for
};

struct StatusRead {
  DeviceStatus status;              // all zero when a get failed
  std::optional<StatusGet> failed;  // the get that failed; the engine's last result says how
  bool Ok() const { return !failed.has_value(); }
};

// Reads the status of the device at `device`; `withTxIp` adds a receiver's transmitter
// address. Each get starts with the engine's last result cleared.
StatusRead ReadDeviceStatus(const Ipv4& device, bool withTxIp = false);

// Only the link status: true when the device answered with its link up.
bool LinkUp(const Ipv4& device);

}  // namespace lumetra::operations
