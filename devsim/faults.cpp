/*
 * Shapes a device's answer according to its configured faults. The plaintext packets are built
 * first, with identifier, checksum, split and duplicate faults applied in that order. The trailing
 * junk is separate because it has to follow the enciphered bytes. Dropping an answer and changing
 * its source address are plain calculations left to the caller to apply.
 */
#include "devsim/faults.h"

#include <algorithm>

#include "devsim/wire.h"

namespace lumetra::devsim {
namespace {

constexpr int kStaleIdDistance = 20;

std::vector<uint8_t> Packet(const Ipv4& deviceAddress, bool tcp, const std::vector<uint8_t>& item) {
  std::vector<uint8_t> plain = ReplyEnvelope(deviceAddress, tcp);
  plain.insert(plain.end(), item.begin(), item.end());
  return plain;
}

}  // namespace

std::vector<std::vector<uint8_t>> ReplyPlaintexts(const Ipv4& deviceAddress, bool tcp,
                                                  int32_t requestId, const ReplyItem& reply,
                                                  const DeviceFaults& faults) {
  std::vector<std::vector<uint8_t>> packets;
  if (faults.staleItemFirst) {
    const uint8_t staleValue[] = {0};
    // The stale item travels in a packet of its own, and the identifier, checksum, split and
    // duplicate faults do not touch it.
    std::vector<uint8_t> stale =
        Packet(deviceAddress, tcp,
               EncodeItem(static_cast<uint16_t>(requestId + kStaleIdDistance), staleValue));
    PadWithZeros(stale);
    packets.push_back(std::move(stale));
  }

  const uint16_t id =
      faults.replyIdOverride != 0 ? static_cast<uint16_t>(faults.replyIdOverride) : reply.commandId;
  std::vector<uint8_t> answer = Packet(deviceAddress, tcp,
                                       EncodeItem(id, reply.value, faults.badHeaderChecksum ? 1 : 0,
                                                  faults.badValueChecksum ? 1 : 0));
  std::vector<std::vector<uint8_t>> answerPackets;
  if (faults.splitReply) {
    // The first packet is a whole number of blocks that ends inside the item (the item
    // starts at offset 14, so 16 always lies inside it); the second holds the rest of the
    // item, without an envelope.
    const size_t itemEnd = answer.size();
    // The largest multiple of 16 below the item's end. An end of 40 cuts at 32 and leaves 8 bytes;
    // an end of 32 cuts at 16, so the second packet is never empty.
    const size_t cut = (itemEnd - 1) / kBlockLength * kBlockLength;
    std::vector<uint8_t> first(answer.begin(), answer.begin() + static_cast<ptrdiff_t>(cut));
    std::vector<uint8_t> second(answer.begin() + static_cast<ptrdiff_t>(cut), answer.end());
    PadWithZeros(second);
    answerPackets.push_back(std::move(first));
    answerPackets.push_back(std::move(second));
  } else {
    PadWithZeros(answer);
    answerPackets.push_back(std::move(answer));
  }
  for (int copy = 0; copy < (faults.duplicateReply ? 2 : 1); ++copy) {
    // The whole sequence is repeated, so a split and duplicated answer goes out as first, second,
    // first, second.
    packets.insert(packets.end(), answerPackets.begin(), answerPackets.end());
  }
  return packets;
}

void AddTrailingBytes(std::vector<uint8_t>& packet, const DeviceFaults& faults) {
  // Held below a full block, since 16 bytes would keep the packet a whole number of blocks.
  const int n = std::clamp(faults.trailingBytes, 0, static_cast<int>(kBlockLength) - 1);
  for (int i = 0; i < n; ++i) packet.push_back(static_cast<uint8_t>(0xA5 + i));
}

bool DropsAnswer(int answerNumber, const DeviceFaults& faults) {
  // The test for a positive value comes first to avoid a remainder by zero. With 3, answers 3, 6
  // and 9 are dropped.
  return faults.dropEveryNth > 0 && answerNumber % faults.dropEveryNth == 0;
}

Ipv4 ReplySource(const Ipv4& deviceAddress, const DeviceFaults& faults) {
  Ipv4 source = deviceAddress;
  // The cast wraps the octet: 200 + 100 = 300 becomes 44.
  if (faults.replyFromOtherAddress) source[3] = static_cast<uint8_t>(source[3] + 100);
  return source;
}

}  // namespace lumetra::devsim
