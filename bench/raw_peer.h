// A raw loopback peer that makes the same connections as a device exchange, without codec
// or cipher: the baseline of the round-trip benchmarks.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "link/ipv4.h"
#include "link/socket.h"

namespace lumetra::bench {

inline constexpr uint16_t kRawDevicePort = 9101;
inline constexpr uint16_t kRawConsolePort = 9111;

class RawPeer {
 public:
  // tcp: the device accepts a connection, reads to its end and connects back with the
  // reply; udp: it takes one datagram and sends one back.
  RawPeer(bool tcp, const Ipv4& deviceIp, size_t replyBytes);
  ~RawPeer();
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  // One request of `requestBytes` and its reply, as the console side does it.
  bool RoundTrip(size_t requestBytes);

 private:
  void Serve();

  bool tcp_;
  Ipv4 deviceIp_;
  size_t replyBytes_;
  Socket deviceSocket_;
  Socket consoleSocket_;
  Socket stopRead_;
  Socket stopWrite_;
  std::thread thread_;
};

}  // namespace lumetra::bench
