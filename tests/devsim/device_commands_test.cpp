// Devices keep what the commands set: a get returns what the last set stored.
#include "support/sim_network.h"

namespace lumetra::devsim::testing {
namespace {

using namespace ::lumetra::testing;

using DeviceCommands = SmallNetworkTest;

// Pads a name with zero bytes to the fixed 32-byte field used in commands and replies. The name
// must not be longer than 32 bytes, because the copy does not check for room.
Bytes Name32(const std::string& name) {
  Bytes b(32, 0);
  std::copy(name.begin(), name.end(), b.begin());
  return b;
}

TEST_F(DeviceCommands, BroadcastSetChangesOnlyTheNamedDevice) {
  // The states are copied before the command so that each other device can be compared with its
  // own earlier group, not with an assumed default.
  std::vector<DeviceState> before;
  for (size_t i = 0; i < Sim().DeviceCount(); ++i) before.push_back(Sim().Device(i));
  const size_t target = 3;
  CommandSet reply;
  // The hardware address in front of the value selects the device; the group that follows is
  // big-endian, 0x012C = 300.
  ASSERT_EQ(Broadcast(80, Concat({MacBytes(before[target].mac), {0x01, 0x2C}}), reply), 0);
  EXPECT_EQ(reply.value, Bytes({0}));

  for (size_t i = 0; i < Sim().DeviceCount(); ++i) {
    EXPECT_EQ(Sim().Device(i).groupId, i == target ? 300 : before[i].groupId) << "device " << i;
  }
  const auto requests = Sim().Requests();
  // A broadcast is not meant for one receiver on the wire, yet only the device whose hardware
  // address matches may record it as a request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].device, target);
}

struct RoundTrip {
  const char* name;
  int32_t setId;
  Bytes setValue;  // after the hardware address for broadcast commands
  int32_t getId;
  Bytes getValue;
  Bytes expected;  // the get's reply value
};

TEST_F(DeviceCommands, BroadcastGetsReturnWhatTheLastSetStored) {
  // Most get replies start with a status byte of 0 before the stored value, but the name comes
  // back bare. The order of the two dhcp rows matters: the first leaves the setting on, so reading
  // 0 after sending 2 proves that 2 was stored as off and not ignored.
  const RoundTrip cases[] = {
      {"group id", 80, {0x12, 0x34}, 82, {}, {0, 0x12, 0x34}},
      {"name", 84, Name32("Foyer Rx 9"), 86, {}, Name32("Foyer Rx 9")},
      {"device id", 88, {0x2A}, 90, {}, {0, 0x2A}},
      {"address setup",
       92,
       {127, 0, 9, 9, 255, 255, 0, 0, 127, 0, 9, 1},
       94,
       {},
       {0, 127, 0, 9, 9, 255, 255, 0, 0, 127, 0, 9, 1}},
      {"dhcp on", 98, {1}, 96, {}, {0, 1}},
      {"dhcp: only 1 means on", 98, {2}, 96, {}, {0, 0}},
  };
  for (const size_t device : {size_t{0}, size_t{4}}) {
    // Read once per device, since none of the broadcast rows changes the hardware address; the
    // address setup row does not matter for reaching the device this way.
    const Bytes mac = MacBytes(Sim().Device(device).mac);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " on device " + std::to_string(device));
      CommandSet reply;
      ASSERT_EQ(Broadcast(c.setId, Concat({mac, c.setValue}), reply), 0);
      EXPECT_EQ(reply.value, Bytes({0}));
      ASSERT_EQ(Broadcast(c.getId, Concat({mac, c.getValue}), reply), 0);
      EXPECT_EQ(reply.value, c.expected);
    }
  }
}

TEST_F(DeviceCommands, RebootAndFactoryResetAreCountedAndTheResetRestoresTheFactoryState) {
  const size_t device = 1;
  const Bytes mac = MacBytes(Sim().Device(device).mac);
  CommandSet reply;
  ASSERT_EQ(Broadcast(84, Concat({mac, Name32("Renamed")}), reply), 0);
  ASSERT_EQ(Unicast(device, 7, {0, 0, 0x25, 0x80}, reply), 0);  // 9600 baud
  ASSERT_EQ(Broadcast(100, mac, reply), 0);
  EXPECT_EQ(Sim().Device(device).rebootCount, 1);
  EXPECT_EQ(Sim().Device(device).name, "Renamed") << "a reboot keeps the settings";

  // The factory reset is asked for twice, once by broadcast command 102 and once by unicast
  // command 35, and both must count. The reset restores the settings but keeps the counters, so
  // the reboot count is still 1 afterwards.
  ASSERT_EQ(Broadcast(102, mac, reply), 0);
  ASSERT_EQ(Unicast(device, 35, {0}, reply), 0);
  const DeviceState after = Sim().Device(device);
  const DeviceState factory = Sim().FactoryState(device);
  EXPECT_EQ(after.factoryResetCount, 2);
  EXPECT_EQ(after.rebootCount, 1);
  EXPECT_EQ(after.name, factory.name);
  EXPECT_EQ(after.baudrate, factory.baudrate);
}

// Unicast commands by TCP, for a transmitter (device 0) and a receiver (device 2).
TEST_F(DeviceCommands, UnicastGetsReturnWhatTheLastSetStored) {
  // Numbers are big-endian, so 0x0001C200 is 115200 baud. The hardware address row gives devices 0
  // and 2 the same address; that does no harm here because these requests go by IP address, but a
  // broadcast command sent later in this test could no longer tell them apart.
  const RoundTrip common[] = {
      {"group", 5, {0x11, 0x70}, 19, {0}, {0, 0x11, 0x70}},
      {"baud rate", 7, {0x00, 0x01, 0xC2, 0x00}, 23, {0}, {0, 0x00, 0x01, 0xC2, 0x00}},
      {"address setup",
       3,
       {127, 0, 5, 5, 255, 0, 0, 0, 127, 0, 0, 1},
       25,
       {0},
       {0, 127, 0, 5, 5, 255, 0, 0, 0, 127, 0, 0, 1}},
      {"hardware address", 9, {0x02, 1, 2, 3, 4, 5}, 27, {0}, {0, 0x02, 1, 2, 3, 4, 5}},
      {"name of 32 bytes", 29, Bytes(32, 'n'), 31, {0}, Bytes(32, 'n')},
      {"dhcp", 1, {1}, 21, {0}, {0, 1}},
      {"multicast", 47, {1}, 49, {0}, {1}},
      {"unicast", 47, {0}, 49, {0}, {0}},
      {"param 43/45", 43, Bytes(16, 0xA5), 45, {0}, Bytes(16, 0xA5)},
      {"param 51/53", 51, {0x7F}, 53, {0}, {0, 0x7F}},
      {"blob", 498, {0, 0, 0, 3, 'a', 'b', 'c'}, 500, {0}, {0, 0, 0, 3, 'a', 'b', 'c'}},
  };
  // Kept apart from the receiver rows because the same identifiers mean different things by kind,
  // such as 257 and 261. The first bitrate byte is an index that the get repeats, and 0x1F40 is
  // 8000. The downscale set names entry 1, and the get returns both entries, with entry 0
  // untouched.
  const RoundTrip tx[] = {
      {"bitrate SD", 257, {2, 0x1F, 0x40}, 265, {2}, {0, 0x1F, 0x40}},
      {"output path", 261, {3}, 267, {0}, {0, 3}},
      {"downscale HD", 263, {1, 2}, 269, {0}, {0, 0, 2}},
  };
  const RoundTrip rx[] = {
      {"screen off", 257, {0}, 261, {0}, {0, 0}},
      {"osd mode", 265, {2}, 267, {0}, {2}},
  };
  // A generic lambda, since the tables have different lengths and an array passed by reference
  // keeps its own.
  auto run = [this](size_t device, const auto& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " on device " + std::to_string(device));
      CommandSet reply;
      ASSERT_EQ(Unicast(device, c.setId, c.setValue, reply), 0);
      EXPECT_EQ(reply.value, Bytes({0}));
      ASSERT_EQ(Unicast(device, c.getId, c.getValue, reply), 0);
      EXPECT_EQ(reply.value, c.expected);
    }
  };
  run(0, common);
  run(2, common);
  run(0, tx);
  run(2, rx);
}

TEST_F(DeviceCommands, ReportsOfStateWithoutASetCommand) {
  Sim().UpdateDevice(0, [](DeviceState& d) {
    d.blockListHead = {1, 2, 3, 4};
    d.blockList.assign(3, TxBlock{});
    for (size_t k = 0; k < 3; ++k) d.blockList[k].fill(static_cast<uint8_t>(0xB0 + k));
    d.txVersion = "TX 9.9";
    d.encoderVersion = "ENC 8.8";
  });
  CommandSet reply;
  ASSERT_EQ(Unicast(0, 259, {0}, reply), 0);
  // Expected layout: status 0, the four head bytes, the block count 3, then the blocks of 128
  // bytes each, 6 + 3 * 128 = 390 bytes.
  Bytes blocks = {0, 1, 2, 3, 4, 3};
  for (int k = 0; k < 3; ++k) blocks.insert(blocks.end(), 128, static_cast<uint8_t>(0xB0 + k));
  EXPECT_EQ(reply.value, blocks);

  ASSERT_EQ(Unicast(0, 271, {0}, reply), 0);
  EXPECT_EQ(reply.value, Concat({Name32("TX 9.9"), Name32("ENC 8.8")}));
  ASSERT_EQ(Unicast(3, 269, {0}, reply), 0);
  EXPECT_EQ(reply.value, Name32(Sim().Device(3).rxVersion));

  // A receiver reports the transmitter on its channel.
  CommandSet ignored;
  // Puts receiver 3 on the group of transmitter 1. The high byte is sent as 0, so this relies on
  // that group being below 256.
  ASSERT_EQ(Unicast(3, 5, {0, static_cast<uint8_t>(Sim().Device(1).groupId)}, ignored), 0);
  ASSERT_EQ(Unicast(3, 263, {0}, reply), 0);
  const Ipv4 tx1 = Sim().Device(1).address;
  EXPECT_EQ(reply.value, Bytes(tx1.begin(), tx1.end()));
}

}  // namespace
}  // namespace lumetra::devsim::testing
