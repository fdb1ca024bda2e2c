// The console's request engine against devices that misbehave.
#include <algorithm>
#include <barrier>
#include <thread>

#include "support/sim_network.h"

namespace lumetra::devsim::testing {
namespace {

using namespace ::lumetra::testing;

using EngineAgainstFaults = SmallNetworkTest;

TEST_F(EngineAgainstFaults, SilentDeviceFailsAfterTwoAttemptsWithOneResultLine) {
  Sim().SetFaults(0, DeviceFaults{.silent = true});
  CommandSet reply;
  EXPECT_EQ(Unicast(0, 19, {0}, reply), -1);
  EXPECT_EQ(log_.Count("command result: -1\n"), 1);
  EXPECT_EQ(log_.Count("Select timeout\n"), 2);
  EXPECT_FALSE(reply.hasValue);
  // The request went out once and reached the device.
  const auto requests = Sim().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].commandId, 19);
  EXPECT_FALSE(requests[0].answeredAt.has_value());
}

struct ErrorCase {
  const char* name;
  DeviceFaults faults;
  const char* resultLine;
};

TEST_F(EngineAgainstFaults, ErrorAnswersFailAtOnce) {
  const ErrorCase cases[] = {
      {"identifier 0xFFFE", {.replyIdOverride = 0xFFFE}, "command result: -2\n"},
      {"identifier 0xFFFF", {.replyIdOverride = 0xFFFF}, "command result: -3\n"},
      {"header checksum off by one", {.badHeaderChecksum = true}, "command result: -3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    Sim().SetFaults(1, c.faults);
    CommandSet reply;
    EXPECT_EQ(Unicast(1, 19, {0}, reply), -1);
    EXPECT_EQ(log_.Count(c.resultLine), 1);
    EXPECT_EQ(log_.Count("command result:"), 1);
    EXPECT_EQ(log_.Count("Select timeout"), 0) << "a second receive was attempted";
    EXPECT_FALSE(reply.hasValue);
  }
}

TEST_F(EngineAgainstFaults, UnknownCommandIsAnsweredWithTheDeviceErrorIdentifier) {
  CommandSet reply;
  EXPECT_EQ(Unicast(3, 1234, {0}, reply), -1);
  EXPECT_EQ(log_.Count("command result: -2\n"), 1);
}

struct ShapeCase {
  const char* name;
  DeviceFaults faults;
};

// Answers that come late, twice, split or behind a stale item still give the right value,
// by TCP and by UDP; and whatever they leave behind does not spoil the next request.
TEST_F(EngineAgainstFaults, ReshapedAnswersStillArriveWhole) {
  const ShapeCase cases[] = {
      {"stale item first", {.staleItemFirst = true}},
      {"split over two packets", {.splitReply = true}},
      {"sent twice", {.duplicateReply = true}},
      {"delayed", {.delayMs = 300}},
      {"stale, split and twice",
       {.staleItemFirst = true, .splitReply = true, .duplicateReply = true}},
  };
  const size_t device = 2;
  const DeviceState state = Sim().Device(device);
  const Bytes groupReply = {0, static_cast<uint8_t>(state.groupId >> 8),
                            static_cast<uint8_t>(state.groupId)};
  Bytes name(32, 0);
  std::copy(state.name.begin(), state.name.end(), name.begin());
  for (const auto& c : cases) {
    for (const bool tcp : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (tcp ? " over TCP" : " over UDP"));
      Sim().SetFaults(device, c.faults);
      CommandSet reply;
      const int rc =
          tcp ? Unicast(device, 19, {0}, reply) : Broadcast(82, MacBytes(state.mac), reply);
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(reply.commandId, tcp ? 20 : 83);
      EXPECT_EQ(reply.value, groupReply);

      const int rc2 =
          tcp ? Unicast(device, 31, {0}, reply) : Broadcast(86, MacBytes(state.mac), reply);
      EXPECT_EQ(rc2, 0);
      EXPECT_EQ(reply.value, name);
    }
  }
  EXPECT_EQ(log_.Count("command result:"), 0);
}

TEST_F(EngineAgainstFaults, ReplyConnectionFromAnotherAddressIsRefused) {
  Sim().SetFaults(0, DeviceFaults{.replyFromOtherAddress = true});
  CommandSet reply;
  EXPECT_EQ(Unicast(0, 19, {0}, reply), -1);
  const Ipv4 device = Sim().Device(0).address;
  const Ipv4 other = {device[0], device[1], device[2], static_cast<uint8_t>(device[3] + 100)};
  EXPECT_TRUE(log_.Contains("reply connection from " + FormatIpv4(other) + " refused"))
      << log_.Text();
  EXPECT_EQ(log_.Count("command result: -1\n"), 1);
  const auto requests = Sim().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].answeredAt.has_value()) << "the device did answer";
}

// Two threads at once: the second request reaches its device only after the first one's
// answer went out. The first device answers late, so overlapping requests would show.
TEST_F(EngineAgainstFaults, RequestsFromTwoThreadsAreSerialised) {
  Sim().SetFaults(0, DeviceFaults{.delayMs = 300});
  Sim().SetFaults(1, DeviceFaults{.delayMs = 300});
  std::barrier start(2);
  int results[2] = {-9, -9};
  auto worker = [&](size_t device) {
    CommandSet reply;
    start.arrive_and_wait();
    results[device] = SendCommand(Sim().Device(device).address, Request(19, {0}), reply, 20);
  };
  {
    std::jthread a(worker, 0);
    std::jthread b(worker, 1);
  }
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);

  auto requests = Sim().Requests();
  ASSERT_EQ(requests.size(), 2u);
  std::sort(requests.begin(), requests.end(),
            [](const auto& x, const auto& y) { return x.receivedAt < y.receivedAt; });
  EXPECT_NE(requests[0].device, requests[1].device);
  ASSERT_TRUE(requests[0].answeredAt.has_value());
  EXPECT_GE(requests[1].receivedAt, *requests[0].answeredAt);
}

}  // namespace
}  // namespace lumetra::devsim::testing
