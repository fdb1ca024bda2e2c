// The device link: the console's own address, its reply sockets and the link lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "link/ipv4.h"

namespace lumetra {

inline constexpr uint16_t kDeviceTcpPort = 9001;
inline constexpr uint16_t kDeviceUdpPort = 9002;
inline constexpr uint16_t kConsoleTcpPort = 9011;
inline constexpr uint16_t kConsoleUdpPort = 9012;
inline constexpr int kTcpListenBacklog = 1;

// Starts the link on the given local address: both reply sockets and the link lock.
void IptvLinkStartup(const Ipv4& localAddress);
// As IptvLinkStartup, with the first IPv4 address that the host's own name resolves to.
void IptvLinkStartupByHostName();
// Closes both reply sockets under the link lock.
void IptvLinkShutdown();

void IptvSetBroadcastIp(const Ipv4& address);
void IptvSetSubnetMask(const Ipv4& mask);
void IptvGetLocalIp(Ipv4& out);
void IptvGetSubnetMask(Ipv4& out);

// The link lock `DataIo`: exists from process start, waited on without time-out.
std::mutex& DataIo();

// Reads without the link lock (for the send path, which runs under it or during a scan).
Ipv4 LinkLocalIp();
Ipv4 LinkBroadcastIp();
Ipv4 LinkSubnetMask();
// True when `address` lies outside the console's own subnet (its address and mask); never when
// no mask is known.
bool OutsideLinkSubnet(const Ipv4& address);

// Descriptors of the reply sockets, -1 when closed.
int LinkTcpReplySocket();
int LinkUdpReplySocket();
bool LinkIsOpen();
// Why the last start-up could not make both reply ports its own ("reply port 9012 (UDP) is not
// available: ..."), or an empty text when it could.
std::string LinkReplyPortProblem();
// True when `address` is one of this machine's own, so devices can answer to it.
bool IsLocalAddress(const Ipv4& address);
// The text for a reply port that could not be bound with the given error number.
std::string ReplyPortError(bool tcp, int error);

// Closes the sockets, clears every address and restores the default reply timing (tests only).
void ResetLinkStateForTests();

// Pause of the given number of milliseconds.
void PauseMs(int milliseconds);

}  // namespace lumetra
