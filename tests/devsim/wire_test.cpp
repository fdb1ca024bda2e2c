// Request checking and reply shaping of the devices, without sockets.
#include <gtest/gtest.h>

#include <functional>

#include "devsim/faults.h"
#include "devsim/wire.h"
#include "link/cipher.h"
#include "protocol/codec.h"

namespace lumetra::devsim {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes RequestPlaintext(uint16_t id, const Bytes& value) {
  Bytes p = {'I', 'P', 'T', 'V', '_', 'C', 'M', 'D', 127, 0, 0, 1, 0x23, 0x33};
  const Bytes item = EncodeItem(id, value);
  p.insert(p.end(), item.begin(), item.end());
  return p;
}

TEST(Wire, ParsesAGoodRequestAndIgnoresWhatFollowsTheItem) {
  Bytes p = RequestPlaintext(88, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x07});
  // 0x58 is 88. Length 8 is seven value bytes and a checksum, 58 + 08 gives the header checksum
  // 60, and the value adds up to 106, cut to 06.
  EXPECT_EQ(Bytes(p.begin() + 14, p.end()), Bytes({0x74, 0x00, 0x58, 0x00, 0x08, 0x60, 0x00, 0x11,
                                                   0x22, 0x33, 0x44, 0x55, 0x07, 0x06}));
  // The 28 bytes grow to 32. Four bytes of 0B are not proper padding for four missing bytes, which
  // shows that the parser goes by the item's length and does not look at them.
  p.resize(32, 0x0B);  // padding
  std::string why;
  const auto r = ParseRequest(p, &why);
  ASSERT_TRUE(r.has_value()) << why;
  EXPECT_EQ(r->consoleIp, Ipv4({127, 0, 0, 1}));
  EXPECT_EQ(r->consolePort, 9011);
  EXPECT_EQ(r->item.commandId, 88);
  EXPECT_EQ(r->item.value, Bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x07}));
}

// The text is both the name of the case and the exact reason that ParseRequest must give.
struct Malformed {
  const char* why;
  std::function<void(Bytes&)> spoil;
};

TEST(Wire, RefusesMalformedRequests) {
  // Offsets: 14 start byte, 15 and 16 identifier, 17 and 18 length, 19 header checksum, 20 to 22
  // value, 23 value checksum. The cases that change the length also correct the header checksum;
  // otherwise they would be refused for the checksum and never reach the length check. Cutting to
  // 20 bytes leaves the envelope and the item header alone.
  const Malformed cases[] = {
      {"no IPTV_CMD magic", [](Bytes& p) { p[3] = 'X'; }},
      {"no item start byte", [](Bytes& p) { p[14] = 0x75; }},
      {"header checksum wrong", [](Bytes& p) { ++p[19]; }},
      {"value checksum wrong", [](Bytes& p) { ++p[20 + 3]; }},
      {"item length 0",
       [](Bytes& p) { p[17] = 0, p[18] = 0, p[19] = static_cast<uint8_t>(p[15] + p[16]); }},
      {"item longer than the packet", [](Bytes& p) { ++p[18], ++p[19]; }},
      {"packet too short", [](Bytes& p) { p.resize(20); }},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh good packet, so that only its own change can be the reason.
    Bytes p = RequestPlaintext(19, {1, 2, 3});
    c.spoil(p);
    std::string why;
    EXPECT_FALSE(ParseRequest(p, &why).has_value()) << c.why;
    EXPECT_EQ(why, c.why);
  }
}

TEST(Wire, CipherAgreesWithTheConsole) {
  const Bytes plain = RequestPlaintext(254, Bytes(10, 0));  // 31 bytes
  std::vector<uint8_t> sent;
  ASSERT_TRUE(AesEncrypt(plain, sent));
  const auto opened = DecipherPacket(sent);
  ASSERT_TRUE(opened.has_value());
  Bytes expected = plain;
  expected.push_back(0x01);  // the console's padding
  EXPECT_EQ(*opened, expected);

  Bytes reply = ReplyEnvelope({127, 0, 1, 9}, false);
  const Bytes item = EncodeItem(255, Bytes(52, 0x33));
  reply.insert(reply.end(), item.begin(), item.end());
  PadWithZeros(reply);
  // 14 of envelope and 59 of item, which is 6 + 52 + 1, make 73 bytes; zeros fill them up to 80.
  ASSERT_EQ(reply.size(), 80u);
  const Bytes cipher = EncipherPacket(reply);
  ASSERT_EQ(cipher.size(), reply.size()) << "no padding block is added";
  Bytes back(cipher.size());
  ASSERT_TRUE(AesDecryptBlocks(cipher, back.data()));
  EXPECT_EQ(back, reply);

  // 17 bytes are not a whole number of 16-byte blocks.
  EXPECT_FALSE(DecipherPacket(Bytes(17, 0)).has_value());
}

// The identifier follows the 14 envelope bytes and the start byte, so the packet must have at
// least 17 bytes.
uint16_t ItemId(const Bytes& packet) {
  return ReadU16(&packet[15]);
}

TEST(Faults, ASplitAnswerIsTwoPacketsThatJoinToTheItem) {
  // The lengths cover an empty value and sizes on and off a block boundary. With 11 the whole is
  // 14 + 6 + 11 + 1 = 32 bytes, exactly two blocks, and the first packet must still stop at 16 to
  // end inside the item.
  for (const size_t valueLength : {0u, 1u, 2u, 11u, 52u, 300u}) {
    SCOPED_TRACE(valueLength);
    const ReplyItem reply{20, Bytes(valueLength, 0x5A)};
    Bytes whole = ReplyEnvelope({127, 0, 1, 1}, true);
    const Bytes item = EncodeItem(20, reply.value);
    whole.insert(whole.end(), item.begin(), item.end());

    const auto packets =
        ReplyPlaintexts({127, 0, 1, 1}, true, 19, reply, DeviceFaults{.splitReply = true});
    ASSERT_EQ(packets.size(), 2u);
    const Bytes& first = packets[0];
    const Bytes& second = packets[1];
    EXPECT_EQ(first.size() % 16, 0u);
    EXPECT_EQ(second.size() % 16, 0u);
    EXPECT_GT(first.size(), 14u) << "the item starts in the first packet";
    EXPECT_LT(first.size(), whole.size()) << "the first packet ends inside the item";
    Bytes joined = first;
    // The second packet has no envelope of its own: its first bytes carry on with the item, and
    // only the part that is still missing is taken.
    joined.insert(joined.end(), second.begin(),
                  second.begin() + static_cast<ptrdiff_t>(whole.size() - first.size()));
    EXPECT_EQ(joined, whole);
    EXPECT_TRUE(std::all_of(second.begin() + static_cast<ptrdiff_t>(whole.size() - first.size()),
                            second.end(), [](uint8_t b) { return b == 0; }));
  }
}

TEST(Faults, StaleItemIdentifierAndChecksumFaults) {
  const ReplyItem reply{6, {0, 1}};
  const Ipv4 device = {127, 0, 1, 7};

  auto plain = ReplyPlaintexts(device, false, 5, reply, DeviceFaults{});
  ASSERT_EQ(plain.size(), 1u);
  // 14 of envelope and 9 of item make 23 bytes, filled up to 32.
  EXPECT_EQ(plain[0].size(), 32u);
  EXPECT_EQ(Bytes(plain[0].begin() + 8, plain[0].begin() + 14), Bytes({127, 0, 1, 7, 0x23, 0x2A}));
  EXPECT_EQ(ItemId(plain[0]), 6);

  auto staleTwice =
      ReplyPlaintexts(device, true, 5, reply, {.staleItemFirst = true, .duplicateReply = true});
  // The stale item comes once and in front; only the real answer is doubled.
  ASSERT_EQ(staleTwice.size(), 3u);
  EXPECT_EQ(ItemId(staleTwice[0]), 25);
  EXPECT_EQ(ItemId(staleTwice[1]), 6);
  EXPECT_EQ(staleTwice[2], staleTwice[1]);
  EXPECT_EQ(staleTwice[1][13], 0x29) << "TCP answers name port 9001";

  auto error = ReplyPlaintexts(device, true, 5, reply, {.replyIdOverride = 0xFFFE});
  EXPECT_EQ(ItemId(error[0]), 0xFFFE);

  auto badSum = ReplyPlaintexts(device, true, 5, reply, {.badHeaderChecksum = true});
  const Bytes& b = badSum[0];
  // Identifier 6 and length 3 add up to 9, so the spoiled checksum is 0A.
  EXPECT_EQ(b[19], static_cast<uint8_t>(b[15] + b[16] + b[17] + b[18] + 1));

  auto badValue = ReplyPlaintexts(device, true, 5, reply, {.badValueChecksum = true});
  EXPECT_EQ(badValue[0][22], 2) << "value 00 01 checksum 01, off by one";
  // The comparison with a UDP reply holds because the header checksum covers identifier and
  // length, not the envelope.
  EXPECT_EQ(badValue[0][19], plain[0][19]) << "header checksum untouched";

  Bytes packet(32, 0);
  AddTrailingBytes(packet, {});
  EXPECT_EQ(packet.size(), 32u);
  AddTrailingBytes(packet, {.trailingBytes = 5});
  // The extra bytes are added as asked and not rounded up, so the packet is no longer a whole
  // number of blocks.
  EXPECT_EQ(packet.size(), 37u);

  EXPECT_FALSE(DropsAnswer(3, {}));
  // The first argument counts answers: with 3, numbers 3 and 6 are dropped and 2 is sent. The
  // default drops none.
  EXPECT_FALSE(DropsAnswer(2, {.dropEveryNth = 3}));
  EXPECT_TRUE(DropsAnswer(3, {.dropEveryNth = 3}));
  EXPECT_TRUE(DropsAnswer(6, {.dropEveryNth = 3}));

  EXPECT_EQ(ReplySource(device, {}), device);
  EXPECT_EQ(ReplySource(device, {.replyFromOtherAddress = true}), Ipv4({127, 0, 1, 107}));
  // The other address is 100 higher in the last octet and wraps at 256: 200 + 100 is 300, which
  // leaves 44.
  EXPECT_EQ(ReplySource({127, 0, 1, 200}, {.replyFromOtherAddress = true}), Ipv4({127, 0, 1, 44}));
}

}  // namespace
}  // namespace lumetra::devsim
