// Unicast commands of receivers only (identifiers 257 to 270 mean other things on a
// transmitter). Same conventions as the shared commands.
#pragma once

#include <array>
#include <cstdint>

#include "link/ipv4.h"
#include "protocol/command_types.h"

namespace lumetra {

// 1 = screen on (only an argument of 1), otherwise off.
int IptvRxSetScreenMode(const Ipv4& device, int on);
int IptvRxGetScreenMode(const Ipv4& device, int& on);
int IptvRxGetParam259(const Ipv4& device, int& value);
// Address of the transmitter whose stream the receiver shows.
int IptvRxGetTxIp(const Ipv4& device, Ipv4& txIp);
// 0 = info display auto, 1 = on, 2 = off (low byte of the argument).
int IptvRxSetOsdMode(const Ipv4& device, int mode);
int IptvRxGetOsdMode(const Ipv4& device, int& mode);
int IptvRxGetFirmwareVersion(const Ipv4& device, std::array<uint8_t, kVersionTextSize>& version);

}  // namespace lumetra
