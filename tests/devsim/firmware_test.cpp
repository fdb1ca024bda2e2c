// The firmware upgrade through the console's engine: chunks (37) and the status query (39).
#include "support/sim_network.h"

namespace lumetra::devsim::testing {
namespace {

using namespace ::lumetra::testing;

// Builds firmware chunks by hand, sends them to a simulated device and checks the reply byte, the
// stored image and the status that follows. A chunk is a type byte, then the image size, the
// position and the data length as 32-bit numbers with the high byte first, then the data; size
// 9192 becomes 00 00 23 E8. Chunks must follow on from what the device already holds, and the
// status is polled after the last one.
Bytes Chunk(uint8_t type, uint32_t size, uint32_t position, const Bytes& data) {
  Bytes v = {type};
  for (uint32_t n : {size, position, static_cast<uint32_t>(data.size())}) {
    v.insert(v.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                       static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
  }
  v.insert(v.end(), data.begin(), data.end());
  return v;
}

// Since 7 is odd, 256 bytes in a row are all different, so data stored a few bytes off its place
// would not compare equal.
Bytes Image(size_t size) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

using Firmware = SmallNetworkTest;

TEST_F(Firmware, ATwoChunkImageIsAcceptedAndTheUpgradeEndsInSuccess) {
  const size_t rx = 2;
  const Bytes image = Image(8192 + 1000);
  CommandSet reply;
  ASSERT_EQ(Unicast(rx, 39, {0}, reply), 0);
  EXPECT_EQ(reply.value, Bytes({0})) << "no image yet";

  const Bytes first(image.begin(), image.begin() + 8192);
  const Bytes second(image.begin() + 8192, image.end());
  ASSERT_EQ(Unicast(rx, 37, Chunk(0, 9192, 0, first), reply), 0);
  EXPECT_EQ(reply.commandId, 38);
  EXPECT_EQ(reply.value, Bytes({0}));
  ASSERT_EQ(Unicast(rx, 37, Chunk(0, 9192, 8192, second), reply), 0);
  EXPECT_EQ(reply.value, Bytes({0}));
  EXPECT_EQ(Sim().Device(rx).upgrade.image, image);

  // "In progress" until the device is done, then success.
  std::vector<uint8_t> states;
  // Polling stops at the first status other than 1, or after 100 rounds, which is five seconds of
  // pauses.
  for (int i = 0; i < 100 && (states.empty() || states.back() == 1); ++i) {
    ASSERT_EQ(Unicast(rx, 39, {0}, reply), 0);
    ASSERT_EQ(reply.value.size(), 1u);
    states.push_back(reply.value[0]);
    PauseMs(50);
  }
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), 2);
  // The step back from end() needs the list to be non-empty, which the assertion above makes sure
  // of.
  EXPECT_TRUE(std::all_of(states.begin(), states.end() - 1, [](uint8_t s) { return s == 1; }));
}

TEST_F(Firmware, AChunkAtTheWrongPositionIsRefusedWith242) {
  const size_t tx = 0;
  const Bytes image = Image(20000);
  CommandSet reply;
  ASSERT_EQ(Unicast(tx, 37, Chunk(1, 20000, 0, Bytes(image.begin(), image.begin() + 8192)), reply),
            0);
  EXPECT_EQ(reply.value, Bytes({0}));
  // The device holds 8192 bytes, so a chunk at 8000 would overlap them by 192.
  ASSERT_EQ(
      Unicast(tx, 37, Chunk(1, 20000, 8000, Bytes(image.begin() + 8000, image.begin() + 9000)),
              reply),
      0);
  EXPECT_EQ(reply.value, Bytes({242}));
  EXPECT_EQ(Sim().Device(tx).upgrade.image.size(), 8192u) << "the refused chunk was not stored";
  ASSERT_EQ(Unicast(tx, 39, {0}, reply), 0);
  // Only 8192 of 20000 bytes are there, so the status is still the one for no finished image.
  EXPECT_EQ(reply.value, Bytes({0}));
}

}  // namespace
}  // namespace lumetra::devsim::testing
