/*
 * Checks how a command is framed as bytes, how plaintext is enciphered, and how received blocks
 * are put back together into an item. Encode builds items that the assembly tests wrap with
 * Envelope and pass through Feed to AssembleReply, so encoder and assembler are held to one
 * format. Those tests work on plaintext; the cipher tests stand apart. AssembleReply keeps a
 * partial item between calls, in state outside the test objects, so the fixture resets it before
 * each test and some tests reset it midway.
 */
#include "protocol/codec.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/cipher.h"
#include "link/log.h"

namespace lumetra {
namespace {

using Bytes = std::vector<uint8_t>;

// Checks the size rule on the way: six header bytes (start byte, two id bytes, two length bytes,
// header checksum), the value, and one value checksum byte. A 10-byte value therefore gives 17
// bytes.
Bytes Encode(int32_t id, const Bytes& value) {
  CommandSet req;
  req.commandId = id;
  req.value = value;
  req.valueLength = static_cast<int32_t>(value.size());
  CommandStream s;
  EXPECT_EQ(EncodeCommandSet(req, s), 0);
  EXPECT_EQ(s.length, static_cast<int32_t>(value.size()) + 7);
  return s.data;
}

struct EncodeCase {
  const char* name;
  int32_t id;
  Bytes value;
  Bytes coded;
};

// The length counts the value plus its checksum byte, so 10 value bytes are sent as 0x00 0x0B.
// Both checksums keep the low byte of a sum: 0xFE + 0x0B = 0x109 gives the first header's 0x09,
// and the value bytes of "set device id" add up to 0x106, which gives 0x06.
TEST(Codec, EncodesTheWorkedExamples) {
  const std::vector<EncodeCase> cases = {
      {"device query",
       254,
       Bytes(10, 0),
       {0x74, 0x00, 0xFE, 0x00, 0x0B, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}},
      {"set device id",
       88,
       {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x07},
       {0x74, 0x00, 0x58, 0x00, 0x08, 0x60, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x07, 0x06}},
      {"set group id",
       80,
       {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x00, 0x07},
       {0x74, 0x00, 0x50, 0x00, 0x09, 0x59, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x00, 0x07, 0x06}},
      {"empty value", 0x1234, {}, {0x74, 0x12, 0x34, 0x00, 0x01, 0x47, 0x00}},
      {"only low 16 bits of the id travel",
       0x10105,
       {0x01},
       {0x74, 0x01, 0x05, 0x00, 0x02, 0x08, 0x01, 0x01}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(c.id, c.value), c.coded) << c.name;
  }
}

TEST(Codec, RefusesAValueLongerThanTheFormatCarries) {
  CommandSet req;
  req.commandId = 1;
  // With the value checksum byte counted, the length would be 65536, one more than its two bytes
  // can hold.
  req.value.assign(65535, 0);
  req.valueLength = 65535;
  CommandStream s;
  EXPECT_EQ(EncodeCommandSet(req, s), 1);
  EXPECT_TRUE(s.data.empty());
  FreeCommandStream(s);
  EXPECT_EQ(s.length, 0);
}

TEST(Cipher, CiphertextLengthsFollowPkcs7) {
  SetQuietDumps(true);
  // Plaintext = 14 envelope bytes + 7 item bytes + value.
  const std::vector<std::pair<size_t, size_t>> cases = {
      {14 + 7 + 10, 32},  // the device query: 31 bytes, one byte of padding
      {14 + 7 + 11, 48},  // a multiple of 16 gains a whole block
      {14 + 7 + 1, 32},
      {14 + 7 + 0, 32},
  };
  for (auto [plain, expected] : cases) {
    std::vector<uint8_t> cipher;
    ASSERT_TRUE(AesEncrypt(Bytes(plain, 0xAB), cipher));
    EXPECT_EQ(cipher.size(), expected) << plain;
    // Deciphering without padding removal returns the plaintext followed by the padding.
    Bytes back(cipher.size());
    ASSERT_TRUE(AesDecryptBlocks(cipher, back.data()));
    EXPECT_EQ(Bytes(back.begin(), back.begin() + static_cast<long>(plain)), Bytes(plain, 0xAB));
    // PKCS#7 padding bytes hold the padding length: 1 for 31 plaintext bytes, 16 for 32, 10 for 22
    // and 11 for 21.
    EXPECT_EQ(back.back(), expected - plain);
  }
}

TEST(Cipher, UsesTheDefaultKeyAndIvTexts) {
  // AES-256-CBC of one zero block under key "d0b6e1f9c27a5b3e08d4f6a1c9e3b72f" and IV
  // "b19e04fd2a6c83d7", checked against an independent computation (openssl enc).
  SetQuietDumps(true);
  std::vector<uint8_t> cipher;
  ASSERT_TRUE(AesEncrypt(Bytes(16, 0), cipher));
  ASSERT_EQ(cipher.size(), 32u);
  const Bytes expectedFirstBlock = {0xEE, 0x53, 0xC8, 0x82, 0xB2, 0x26, 0x8E, 0xB7,
                                    0x75, 0x34, 0x28, 0x9D, 0xAE, 0xBC, 0x74, 0x87};
  // In CBC the first cipher block depends on the key, the IV and the first plaintext block alone,
  // so the padding block behind it is left out of the comparison.
  EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + 16), expectedFirstBlock);
}

// Feeds blocks to the UDP assembly; returns the item when one ended.
struct Fed {
  int ended = 0;
  CommandSet item;
};
Fed Feed(const std::vector<Bytes>& blocks, int idleMsForLast = 0, bool tcp = false) {
  Fed f;
  for (size_t i = 0; i < blocks.size() && !f.ended; ++i) {
    // The idle time applies to the last block alone; earlier blocks arrive with 0. The loop stops
    // at the first ended item and does not offer the blocks after it.
    const int idle = i + 1 == blocks.size() ? idleMsForLast : 0;
    f.ended = AssembleReply(tcp, blocks[i].data(), static_cast<int>(blocks[i].size()), idle, f.item,
                            nullptr);
  }
  return f;
}

// The port bytes 0x23 and portLow come last of the 14, so the item's 0x74 lands at offset 14,
// directly behind them. A 9-byte item makes 23 bytes, padded to 32.
Bytes Envelope(uint8_t portLow, const Bytes& item) {
  Bytes b = {'I', 'P', 'T', 'V', '_', 'C', 'M', 'D', 127, 0, 1, 1, 0x23, portLow};
  b.insert(b.end(), item.begin(), item.end());
  b.resize((b.size() + 15) / 16 * 16, 0);  // devices pad with zero bytes
  return b;
}

class Reassembly : public ::testing::Test {
 protected:
  void SetUp() override { IptvResetReceiveState(2000); }
};

TEST_F(Reassembly, FindsTheItemBehindEitherDevicePort) {
  const Bytes item = Encode(89, {0x01, 0x02});
  // The second port is fed without a reset, so an ended item has to leave the assembly ready for
  // the next one.
  for (uint8_t port : {0x29, 0x2A}) {
    Fed f = Feed({Envelope(port, item)});
    ASSERT_EQ(f.ended, 1);
    EXPECT_EQ(f.item.commandId, 89);
    EXPECT_EQ(f.item.status, kStatusComplete);
    EXPECT_EQ(f.item.value, (Bytes{0x01, 0x02}));
    EXPECT_EQ(f.item.valueLength, 2);
  }
}

TEST_F(Reassembly, IgnoresItemStartsNotBehindADevicePort) {
  // 23 2B 74 is not an item start; neither is a 74 at position 2 behind 23 29.
  Bytes wrongPort = Envelope(0x2B, Encode(89, {0x01}));
  EXPECT_EQ(Feed({wrongPort}).ended, 0);
  IptvResetReceiveState(2000);
  Bytes early = {0x23, 0x29};
  const Bytes item = Encode(89, {0x01});
  early.insert(early.end(), item.begin(), item.end());
  EXPECT_EQ(Feed({early}).ended, 0);
}

TEST_F(Reassembly, EmptyValueCompletesWithLengthZero) {
  Fed f = Feed({Envelope(0x2A, Encode(6, {}))});
  ASSERT_EQ(f.ended, 1);
  EXPECT_EQ(f.item.commandId, 6);
  EXPECT_EQ(f.item.status, kStatusComplete);
  // The length on the wire is 1, for the checksum byte alone. hasValue tells a completed empty
  // value from a failed item.
  EXPECT_EQ(f.item.valueLength, 0);
  EXPECT_TRUE(f.item.hasValue);
}

TEST_F(Reassembly, JoinsHeaderAndValueAcrossBlocks) {
  Bytes value(52);
  for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<uint8_t>(i * 7);
  const Bytes packet = Envelope(0x2A, Encode(255, value));
  // Split inside the header (3 + 2 header bytes), then inside the value.
  const std::vector<size_t> cuts = {14 + 1 + 3, 14 + 1 + 5 + 20};
  std::vector<Bytes> blocks;
  size_t from = 0;
  for (size_t cut : cuts) {
    blocks.emplace_back(packet.begin() + static_cast<long>(from),
                        packet.begin() + static_cast<long>(cut));
    from = cut;
  }
  // The 80-byte packet is cut at 18 and 40, so this block holds the last 32 value bytes, the value
  // checksum and 7 padding bytes.
  blocks.emplace_back(packet.begin() + static_cast<long>(from), packet.end());
  Fed f = Feed(blocks);
  ASSERT_EQ(f.ended, 1);
  EXPECT_EQ(f.item.commandId, 255);
  EXPECT_EQ(f.item.value, value);
}

TEST_F(Reassembly, HeaderChecksumOffByOneFailsAtOnce) {
  Bytes item = Encode(32, {0x41});
  // Byte 5 is the header checksum: 0x20 + 0x02 = 0x22, made 0x23 here.
  item[5] = static_cast<uint8_t>(item[5] + 1);
  Bytes packet = Envelope(0x29, item);
  // A good item follows in the same block: it is not examined.
  const Bytes good = Encode(32, {0x41});
  packet.insert(packet.end(), {0x23, 0x29});
  packet.insert(packet.end(), good.begin(), good.end());
  CommandSet out;
  int consumed = 0;
  ASSERT_EQ(AssembleReply(false, packet.data(), static_cast<int>(packet.size()), 0, out, &consumed),
            1);
  EXPECT_EQ(out.commandId, kHeaderError);
  EXPECT_EQ(out.status, kStatusHeaderChecksum);
  EXPECT_FALSE(out.hasValue);
  // Reading stops right behind the bad header, at byte 20.
  EXPECT_EQ(consumed, 14 + 1 + 5);
}

TEST_F(Reassembly, ValueChecksumAndZeroLengthFailWithoutTouchingTheId) {
  Bytes bad = Encode(32, {0x41, 0x42});
  bad.back() = static_cast<uint8_t>(bad.back() + 1);
  Fed f = Feed({Envelope(0x29, bad)});
  ASSERT_EQ(f.ended, 1);
  EXPECT_EQ(f.item.status, kStatusValueChecksum);
  EXPECT_EQ(f.item.commandId, 0);
  EXPECT_FALSE(f.item.hasValue);

  // The header checksum is right, but length 0 leaves no room even for the value checksum.
  const Bytes zeroLength = {0x74, 0x00, 0x20, 0x00, 0x00, 0x20};
  f = Feed({Envelope(0x29, zeroLength)});
  ASSERT_EQ(f.ended, 1);
  EXPECT_EQ(f.item.status, kStatusEmpty);
  EXPECT_EQ(f.item.commandId, 0);
}

TEST_F(Reassembly, StaleLimitDropsAPartialItem) {
  Bytes value(20, 0x11);
  const Bytes packet = Envelope(0x2A, Encode(255, value));
  // Byte 25 lies inside the value: 14 envelope bytes, 6 header bytes and 5 of the 20 value bytes
  // come before it.
  const Bytes head(packet.begin(), packet.begin() + 25);
  const Bytes tail(packet.begin() + 25, packet.end());
  // Idle 1900 ms (below the limit): joined.
  EXPECT_EQ(Feed({head, tail}, 1900).ended, 1);
  // Idle 2000 ms: the partial item is dropped and the tail alone holds no item start.
  IptvResetReceiveState(2000);
  // An idle time equal to the limit already counts as stale.
  Fed f = Feed({head, tail}, 2000);
  EXPECT_EQ(f.ended, 0);
  EXPECT_EQ(CurrentReplyAssembly(false).state, 0);
}

TEST_F(Reassembly, NegativeCountConsumesNothing) {
  CommandSet out;
  // Starts nonzero to show that the call itself writes the 0.
  int consumed = 5;
  EXPECT_EQ(AssembleReply(true, nullptr, -1, 0, out, &consumed), 0);
  EXPECT_EQ(consumed, 0);
}

}  // namespace
}  // namespace lumetra
