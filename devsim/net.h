// Socket helpers of the simulator: listeners, the shared UDP socket, sends from a chosen
// source address, and the wake-up descriptors of the serving threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/ipv4.h"
#include "link/socket.h"

namespace lumetra::devsim {

// A non-blocking TCP listener on (ip, port) with address reuse.
Socket BindTcpListener(const Ipv4& ip, uint16_t port, std::string* error);

// The shared UDP socket on 0.0.0.0:port: address reuse, broadcasts allowed, the
// destination address of each datagram reported.
Socket BindSharedUdp(uint16_t port, std::string* error);

struct Datagram {
  std::vector<uint8_t> bytes;
  std::optional<Ipv4> destination;  // the address the datagram was sent to
};

// One datagram without waiting; nullopt when none is queued.
std::optional<Datagram> ReceiveDatagram(int fd);

// Sends one datagram from `source` (which must be a local address) to dest:port.
bool SendDatagramFrom(int fd, const Ipv4& source, const Ipv4& dest, uint16_t port,
                      std::span<const uint8_t> bytes);

// A non-blocking TCP socket bound to (source, any port) that has begun connecting to
// dest:port. Invalid on failure.
Socket StartConnect(const Ipv4& source, const Ipv4& dest, uint16_t port, std::string* error);

// After the socket became writable: whether the connection was established.
bool ConnectionEstablished(int fd);

// Sends everything on a connected socket: at once when it fits the send buffer, else waiting
// at most one second for room.
bool SendAll(int fd, std::span<const uint8_t> bytes);

// An eventfd used to wake a polling thread.
Socket MakeWakeFd();
void Wake(int fd);
void DrainWake(int fd);

// Raises the limit of open descriptors to the hard limit; false when it cannot.
bool RaiseDescriptorLimit();
// The current limit of open descriptors.
size_t DescriptorLimit();

}  // namespace lumetra::devsim
