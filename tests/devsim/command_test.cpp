// Command handling of one device, with the clock in the test's hand.
#include <gtest/gtest.h>

#include "devsim/commands.h"
#include "devsim/device_factory.h"

namespace lumetra::devsim {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
constexpr int kBusyMs = 600;

// Builds the value of an image chunk: one type byte, then size, position and length as big-endian
// 32-bit numbers, 13 header bytes in all, then filler data. The data count is separate from the
// length field so that a test can make the two disagree.
Bytes Chunk(uint8_t type, uint32_t size, uint32_t position, uint32_t length, size_t dataBytes) {
  Bytes v = {type};
  for (uint32_t n : {size, position, length}) {
    v.insert(v.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                       static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
  }
  v.insert(v.end(), dataBytes, 0xEE);
  return v;
}
Bytes Chunk(uint8_t type, uint32_t size, uint32_t position, uint32_t length) {
  return Chunk(type, size, position, length, length);
}

// Calls the command handler directly on a state held in the fixture, with no sockets or threads,
// so a test can look at the state between two commands.
class OneDevice : public ::testing::Test {
 protected:
  // One transmitter and one receiver are made, transmitter first, so index 0 or 1 picks the kind.
  // Both states start equal and the old upgrade is dropped, but faults_ is left as it was; a test
  // that loops must set it again.
  void Use(uint8_t kind) {
    const auto addresses = *DeviceAddresses({127, 0, 1, 1}, 2, nullptr);
    const auto devices = MakeFactoryStates(1, 1, addresses, 1);
    state_ = devices[kind == kKindTx ? 0 : 1];
    factory_ = state_;
  }

  // Without an explicit time each call happens at the same instant, the clock's zero point, so no
  // busy time passes between commands.
  std::optional<ReplyItem> Run(int32_t id, const Bytes& value,
                               Clock::time_point now = Clock::time_point{}) {
    CommandContext ctx{state_, factory_, faults_, kBusyMs, now, nullptr};
    return HandleCommand(ctx, RequestItem{id, value});
  }
  uint8_t Status(int32_t id, const Bytes& value, Clock::time_point now = Clock::time_point{}) {
    const auto r = Run(id, value, now);
    EXPECT_TRUE(r.has_value());
    // 0xAA stands for a missing or empty reply. No test expects it as a status, so the comparison
    // in the caller fails too instead of reading an empty value.
    if (!r || r->value.empty()) return 0xAA;
    EXPECT_EQ(r->commandId, id + 1);
    return r->value[0];
  }

  DeviceState state_;
  DeviceState factory_;
  DeviceFaults faults_;
};

struct ChunkCase {
  const char* name;
  bool afterFirstChunk;  // a good first chunk of a 10000-byte image went before
  Bytes chunk;
  uint8_t expected;
};

TEST_F(OneDevice, ChunksAreCheckedForTypeSizePositionAndLengthInThatOrder) {
  const uint32_t big = 64u * 1024 * 1024 + 1;
  // Rows that break two rules at once pin the order of the checks. Type 0 with size 0 must give
  // 240 and not 241, and size 10001 with position 5 must give 241 and not 242.
  const ChunkCase cases[] = {
      {"Rx firmware type on a Tx", false, Chunk(0, 10, 0, 10), 240},
      {"unknown type", false, Chunk(3, 10, 0, 10), 240},
      {"type before size", false, Chunk(0, 0, 0, 10), 240},
      {"size 0", false, Chunk(1, 0, 0, 10), 241},
      {"size above 64 MiB", false, Chunk(1, big, 0, 10), 241},
      {"size differs from the first chunk's", true, Chunk(1, 10001, 8192, 100), 241},
      {"size before position", true, Chunk(1, 10001, 5, 100), 241},
      {"position behind what was received", true, Chunk(1, 10000, 8000, 100), 242},
      {"position without a transfer", false, Chunk(1, 10000, 100, 100), 242},
      {"position before length", true, Chunk(1, 10000, 5, 0), 242},
      {"length 0", false, Chunk(2, 10, 0, 0), 243},
      {"length above 8192", false, Chunk(2, 9000, 0, 8193), 243},
      {"past the end of the image", false, Chunk(2, 10, 0, 11), 243},
      {"fewer data bytes than the length", false, Chunk(2, 10, 0, 5, 4), 243},
      {"more data bytes than the length", false, Chunk(2, 10, 0, 5, 6), 243},
      {"no room for the chunk header", false, Bytes{1, 0, 0}, 243},
      {"a good second chunk", true, Chunk(1, 10000, 8192, 1808), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Use(kKindTx);
    if (c.afterFirstChunk) {
      // The first chunk brings 8192 of 10000 bytes, so the only position that continues the
      // transfer is 8192, with 10000 - 8192 = 1808 bytes left to send.
      ASSERT_EQ(Status(37, Chunk(1, 10000, 0, 8192)), 0);
    }
    const size_t before = state_.upgrade.image.size();
    EXPECT_EQ(Status(37, c.chunk), c.expected);
    if (c.expected != 0) {
      EXPECT_EQ(state_.upgrade.image.size(), before) << "a refused chunk is not stored";
    }
  }
}

TEST_F(OneDevice, ReceiversTakeFirmwareTypeZeroOnly) {
  Use(kKindRx);
  EXPECT_EQ(Status(37, Chunk(1, 10, 0, 10)), 240);
  EXPECT_EQ(Status(37, Chunk(0, 10, 0, 10)), 0);
}

TEST_F(OneDevice, TheUpgradeReportsInProgressForTheBusyTimeThenItsOutcome) {
  for (const bool fails : {false, true}) {
    Use(kKindTx);
    faults_ = DeviceFaults{.upgradeFails = fails};
    // One fixed start time is passed to the calls, so the busy time is stepped through by
    // arithmetic and the test never sleeps.
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(Status(39, {0}, t0), 0) << "no image yet";
    ASSERT_EQ(Status(37, Chunk(2, 9000, 0, 8192), t0), 0);
    EXPECT_EQ(Status(39, {0}, t0), 0) << "image incomplete";
    ASSERT_EQ(Status(37, Chunk(2, 9000, 8192, 808), t0), 0);
    EXPECT_EQ(state_.upgrade.image.size(), 9000u);
    EXPECT_EQ(Status(39, {0}, t0), 1);
    // The end of the busy time is exclusive: at 599 ms the answer is still 1, at 600 ms it is
    // already the outcome, 2 for success or 3 for failure.
    EXPECT_EQ(Status(39, {0}, t0 + std::chrono::milliseconds(kBusyMs - 1)), 1);
    EXPECT_EQ(Status(39, {0}, t0 + std::chrono::milliseconds(kBusyMs)), fails ? 3 : 2);
    EXPECT_EQ(Status(240, {0}), 0);  // reboot
    // Asked at t0, a remembered upgrade would answer 1 again, so the 0 can only come from the
    // reboot having cleared it.
    EXPECT_EQ(Status(39, {0}, t0), 0) << "a reboot forgets the upgrade";
  }
}

TEST_F(OneDevice, FirmwareFaults) {
  Use(kKindRx);
  // Chunks are counted from 0, so index 1 is the second one. Sending the same bytes again
  // succeeds, which shows that the refusal is not tied to the position and that the refused chunk
  // left the transfer where it was, at 8192 bytes.
  faults_ = DeviceFaults{.refuseChunkIndex = 1, .refuseCode = 255, .statusAnswersBeforeSilence = 2};
  EXPECT_EQ(Status(37, Chunk(0, 20000, 0, 8192)), 0);
  EXPECT_EQ(Status(37, Chunk(0, 20000, 8192, 8192)), 255);
  EXPECT_EQ(state_.upgrade.image.size(), 8192u);
  EXPECT_EQ(Status(37, Chunk(0, 20000, 8192, 8192)), 0) << "only chunk 1 is refused";
  EXPECT_TRUE(Run(39, {0}).has_value());
  EXPECT_TRUE(Run(39, {0}).has_value());
  EXPECT_FALSE(Run(39, {0}).has_value()) << "silent after two answers";
  EXPECT_TRUE(Run(19, {0}).has_value()) << "other commands are still answered";
}

TEST_F(OneDevice, AShortSetValueChangesNothing) {
  Use(kKindTx);
  // Values that end too early must be refused with status 1 before anything is stored. Command 3,
  // for example, gets 11 of its 12 address bytes, and the value of 498 announces 4 bytes but
  // carries one.
  const struct {
    int32_t id;
    Bytes value;
  } cases[] = {{5, {1}},         {3, Bytes(11, 1)}, {29, Bytes(31, 'x')},
               {257, {3, 0, 1}}, {263, {2, 1}},     {498, {0, 0, 0, 4, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Status(c.id, c.value), 1);
  }
  EXPECT_EQ(state_.groupId, factory_.groupId);
  EXPECT_EQ(state_.ip, factory_.ip);
  EXPECT_EQ(state_.name, factory_.name);
  EXPECT_EQ(state_.bitrates, factory_.bitrates);
  EXPECT_TRUE(state_.blob.empty());
}

TEST_F(OneDevice, WhoTakesARequest) {
  Use(kKindTx);
  Bytes mine(state_.mac.begin(), state_.mac.end());
  Bytes other = mine;
  // Flipping the lowest bit of the last byte gives an address that differs as little as possible,
  // so a comparison that stopped early would be caught.
  other[5] ^= 1;
  mine.insert(mine.end(), {0, 7});
  other.insert(other.end(), {0, 7});
  EXPECT_TRUE(IsAddressedTo(state_, {80, mine}, false));
  EXPECT_FALSE(IsAddressedTo(state_, {80, other}, false));
  EXPECT_FALSE(IsAddressedTo(state_, {80, other}, true))
      << "the hardware address decides even when directed";
  EXPECT_TRUE(IsAddressedTo(state_, {254, Bytes(10, 0)}, false));
  // With a first byte of 1 the second byte decides: 1 takes in this transmitter, 0 leaves it out.
  // With a first byte of 0, as in the line before, the device answers as well.
  EXPECT_TRUE(IsAddressedTo(state_, {254, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}}, false));
  EXPECT_FALSE(IsAddressedTo(state_, {254, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, false));
  EXPECT_FALSE(IsAddressedTo(state_, {19, {0}}, false))
      << "unicast commands are not taken from a broadcast";
  EXPECT_TRUE(IsAddressedTo(state_, {19, {0}}, true));
}

}  // namespace
}  // namespace lumetra::devsim
