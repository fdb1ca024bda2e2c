// The request engine: one request item out, one reply item back, under the link lock.
#pragma once

#include <cstdint>
#include <functional>

#include "link/ipv4.h"
#include "protocol/codec.h"

namespace lumetra {

// Result codes of a filled reply record.
inline constexpr int kResultOk = 0;
inline constexpr int kResultNoReply = -1;
inline constexpr int kResultDeviceError = -2;
inline constexpr int kResultHeaderError = -3;
inline constexpr int kResultOtherItem = -4;
// No request result: none has ended on the thread yet, or the last one could not be coded.
inline constexpr int kResultNone = 1;

int CheckReply(const CommandSet& reply, int32_t expectedId);

// At most two receive attempts on the transport's reply socket; fills `reply` (commandId
// 0xFFFD when no item ended). `expectedTcpPeer` restricts TCP reply connections. A stray or
// unusable packet does not end an attempt: it waits out the attempt's wait (CurrentReplyTiming)
// for a usable one.
void ReceiveReply(CommandSet& reply, bool tcp, const Ipv4* expectedTcpPeer = nullptr);

// Unicast request over TCP. 0 on success (reply holds the value), -1 on any failure.
int SendCommand(const Ipv4& device, const CommandSet& request, CommandSet& reply,
                int32_t expectedId);

// Request over the chosen transport; a UDP target 255.255.255.255 goes to the directed
// broadcast address.
int SendBroadcastCommand(const Ipv4& target, const CommandSet& request, CommandSet& reply,
                         int32_t expectedId, bool tcp);

// The result code of the last request made on the calling thread (the code the engine logs as
// "command result: %d" on failure, kResultOk on success), so a caller can tell a silent device
// from an error reply without reading the log. Each thread sees only its own requests.
int LastRequestResult();
// Forgets it: LastRequestResult() gives kResultNone until the thread's next request ends.
void ClearLastRequestResult();

// While one lives on a thread, a complete UDP reply item of another command that a request of
// that thread reads (one waiting before the request goes out, or one arriving while it waits
// for its own answer) is handed to `taker` instead of being dropped: a scan that lets requests
// run between its receive waits keeps the device answers that come in meanwhile.
class ForeignReplyScope {
 public:
  explicit ForeignReplyScope(std::function<void(const CommandSet&)> taker);
  ~ForeignReplyScope();
  ForeignReplyScope(const ForeignReplyScope&) = delete;
  ForeignReplyScope& operator=(const ForeignReplyScope&) = delete;

 private:
  std::function<void(const CommandSet&)>* previous_;
  std::function<void(const CommandSet&)> taker_;
};

}  // namespace lumetra
