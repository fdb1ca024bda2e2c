// One enciphered packet out (DataWrite) and one in (DataRead).
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "link/ipv4.h"
#include "link/reply_timing.h"
#include "link/socket.h"

namespace lumetra {

inline constexpr char kEnvelopeMagic[] = "IPTV_CMD";
inline constexpr int kEnvelopeMagicLength = 8;
inline constexpr int kEnvelopeHeaderLength = 14;
inline constexpr int kMaxPayloadLength = 9000 - kEnvelopeHeaderLength;
inline constexpr int kReceiveBufferSize = 1500;

// Wraps the payload into the request envelope, enciphers it and sends it in one packet
// to port 9001 (TCP) or 9002 (UDP) of the target. A UDP target whose first octet is 255
// goes to the directed broadcast address when one is known.
void DataWrite(const Ipv4& target, bool tcp, const uint8_t* payload, int length);

// The request envelope around the payload, enciphered: the bytes DataWrite sends (the
// plaintext is dumped to the log as DataWrite dumps it). Empty when it cannot be enciphered.
std::vector<uint8_t> SealRequest(bool tcp, const uint8_t* payload, int length);

// One sealed UDP request sent to many devices in turn, one socket for all of them (the scan's
// unicast queries to the hosts of a range): the same bytes DataWrite would send to each.
class UdpRequestSender {
 public:
  UdpRequestSender(const uint8_t* payload, int length);
  bool valid() const { return socket_.valid() && !packet_.empty(); }
  // Sends the packet to port 9002 of `device`; false when the send failed.
  bool SendTo(const Ipv4& device) const;

 private:
  Socket socket_;
  std::vector<uint8_t> packet_;
};

// Waits up to the reply wait (CurrentReplyTiming, one second by default) for one packet on the
// reply socket of the transport and deciphers it into `buffer`. Returns the deciphered byte count,
// 0 when nothing arrived, a negative count when the receive failed. With `expectedTcpPeer`, a TCP
// reply connection from any other address is closed unread and counts as nothing received.
int DataRead(bool tcp, uint8_t* buffer, int size, const Ipv4* expectedTcpPeer = nullptr);
// As DataRead; `arrived` tells a packet that was taken in but was unusable (too short, not
// decipherable, from the wrong peer: 0 is returned) from a wait that saw nothing at all.
int DataRead(bool tcp, uint8_t* buffer, int size, const Ipv4* expectedTcpPeer, bool& arrived);
// As DataRead, but an unusable packet does not end the wait: it is skipped (DataRead has logged
// why) and the wait goes on, never past `deadline`. 0 only when nothing usable arrived in time.
int DataReadUntil(bool tcp, uint8_t* buffer, int size, const Ipv4* expectedTcpPeer,
                  std::chrono::steady_clock::time_point deadline);

// Waits, without logging, until a packet waits on the transport's reply socket (true) or
// `deadline` has passed (false). For the paced sends of a scan, which read between them.
bool WaitForReply(bool tcp, std::chrono::steady_clock::time_point deadline);

// Drops whatever already waits on the transport's reply socket (connections not yet
// accepted, datagrams not yet read) and logs how many: nothing that arrived before a request
// was sent can be its answer. Returns the number dropped.
int DiscardPendingReplies(bool tcp);

// Deciphers a received packet in place, as DataRead does with what it took in: the whole cipher
// blocks of buffer[0..count) are deciphered over their ciphertext, a trailing partial block is
// dropped and zeroed. Returns the deciphered byte count, 0 when the packet cannot be deciphered.
int DecipherPacket(uint8_t* buffer, int count);

// The destination DataWrite uses for a target (the broadcast rule is for UDP only).
Ipv4 DataWriteDestination(const Ipv4& target, bool tcp);

}  // namespace lumetra
