// A stand-in device that answers every request with a reply value the test chooses: the item
// with the request identifier + 1 and that value. It serves TCP port 9001 of its own loopback
// address and UDP port 9002 (so broadcasts reach it), one request at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "link/ipv4.h"
#include "link/socket.h"

namespace lumetra::testing {

class FakeDevice {
 public:
  explicit FakeDevice(const Ipv4& address);
  ~FakeDevice();
  FakeDevice(const FakeDevice&) = delete;
  FakeDevice& operator=(const FakeDevice&) = delete;

  bool Listening() const { return tcp_.valid() && udp_.valid(); }
  void SetReplyValue(std::vector<uint8_t> value);
  // Identifiers of the requests taken in so far.
  std::vector<int32_t> RequestIds() const;

 private:
  void Serve();
  void HandleTcp();
  void HandleUdp();
  // The reply packet for a deciphered request; empty when the request is not an item.
  std::vector<uint8_t> Answer(const std::vector<uint8_t>& plain, bool tcp, Ipv4& consoleIp,
                              uint16_t& consolePort);

  Ipv4 address_;
  Socket tcp_;
  Socket udp_;
  mutable std::mutex mutex_;
  std::vector<uint8_t> replyValue_;
  std::vector<int32_t> requestIds_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace lumetra::testing
