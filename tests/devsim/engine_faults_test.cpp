// The console's request engine against devices that misbehave.
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <thread>

#include "link/socket.h"
#include "support/sim_network.h"

namespace lumetra::devsim::testing {
namespace {

using namespace ::lumetra::testing;

using EngineAgainstFaults = SmallNetworkTest;

TEST_F(EngineAgainstFaults, SilentDeviceFailsAfterTwoAttemptsWithOneResultLine) {
  Sim().SetFaults(0, DeviceFaults{.silent = true});
  CommandSet reply;
  // The devices' own timing: two waits of a second.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Unicast(0, 19, {0}, reply), -1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2 * kReplyWaitMs));
  EXPECT_EQ(log_.Count("command result: -1\n"), 1);
  EXPECT_EQ(LastRequestResult(), kResultNoReply);
  EXPECT_EQ(log_.Count("Select timeout\n"), 2);
  EXPECT_FALSE(reply.hasValue);
  // The request went out once and reached the device.
  const auto requests = Sim().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].commandId, 19);
  EXPECT_FALSE(requests[0].answeredAt.has_value());
}

TEST_F(EngineAgainstFaults, TheReplyTimingSetsHowLongARequestWaits) {
  // A link started without one has the devices' own timing.
  EXPECT_EQ(CurrentReplyTiming().waitMs, kReplyWaitMs);
  EXPECT_EQ(CurrentReplyTiming().attemptPauseMs, kAttemptPauseMs);
  const ScopedReplyTiming shortWait({.waitMs = 150, .attemptPauseMs = 30});
  // A silent device is given up on after two short waits and their pauses.
  Sim().SetFaults(0, DeviceFaults{.silent = true});
  CommandSet reply;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Unicast(0, 19, {0}, reply), -1);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(LastRequestResult(), kResultNoReply);
  EXPECT_EQ(log_.Count("Select timeout\n"), 2);
  EXPECT_GE(took, std::chrono::milliseconds(2 * 150 + 30));
  EXPECT_LT(took, std::chrono::milliseconds(kReplyWaitMs));
  // A device answering within the wait is still heard.
  Sim().SetFaults(0, DeviceFaults{.delayMs = 40});
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(Unicast(0, 19, {0}, reply), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
  EXPECT_TRUE(reply.hasValue);
  EXPECT_EQ(LastRequestResult(), kResultOk);
}

struct ErrorCase {
  const char* name;
  DeviceFaults faults;
  const char* resultLine;
  int result;
};

TEST_F(EngineAgainstFaults, ErrorAnswersFailAtOnce) {
  const ErrorCase cases[] = {
      {"identifier 0xFFFE",
       {.replyIdOverride = 0xFFFE},
       "command result: -2\n",
       kResultDeviceError},
      {"identifier 0xFFFF",
       {.replyIdOverride = 0xFFFF},
       "command result: -3\n",
       kResultHeaderError},
      {"header checksum off by one",
       {.badHeaderChecksum = true},
       "command result: -3\n",
       kResultHeaderError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    Sim().SetFaults(1, c.faults);
    CommandSet reply;
    EXPECT_EQ(Unicast(1, 19, {0}, reply), -1);
    EXPECT_EQ(log_.Count(c.resultLine), 1);
    EXPECT_EQ(log_.Count("command result:"), 1);
    EXPECT_EQ(LastRequestResult(), c.result) << "the logged code is the recorded one";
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
      {"junk behind the last cipher block", {.trailingBytes = 5}},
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

// Something other than the reply, reaching the console's reply port while a request waits.
struct StrayCase {
  const char* name;
  bool tcp;
  bool fromDevice;  // TCP: the connection comes from the addressed device's own address
  size_t bytes;     // sent on the datagram or connection (0: a connection closed unused)
  const char* logged;
};

void SendStray(const StrayCase& c, const Ipv4& device) {
  Socket s(::socket(AF_INET, c.tcp ? SOCK_STREAM : SOCK_DGRAM, 0));
  ASSERT_TRUE(s.valid());
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(ToHostOrder(c.fromDevice ? device : kConsoleIp));
  ASSERT_EQ(::bind(s.fd(), reinterpret_cast<const sockaddr*>(&from), sizeof from), 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(ToHostOrder(kConsoleIp));
  to.sin_port = htons(c.tcp ? kConsoleTcpPort : kConsoleUdpPort);
  ASSERT_EQ(::connect(s.fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
  const Bytes junk(c.bytes, 0x5A);
  if (!junk.empty()) {
    ASSERT_EQ(::send(s.fd(), junk.data(), junk.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(junk.size()));
  }
}

// A stray packet does not count as an empty receive attempt: the attempt keeps waiting for the
// rest of its second, so a device that answers late in the second attempt is still heard.
// (Taken as an empty attempt, the stray would end the first wait at once, and the second
// would be over before the answer comes.)
TEST_F(EngineAgainstFaults, StrayPacketsDoNotCutTheWaitShort) {
  const StrayCase cases[] = {
      {"datagram shorter than a cipher block", false, false, 8, "dropped 8 trailing bytes"},
      {"connection from another address", true, false, 32, "reply connection from 127.0.0.1"},
      {"empty connection from the device", true, true, 0, "unusable reply packet skipped"},
      {"connection from the device with a partial block", true, true, 8,
       "dropped 8 trailing bytes"},
  };
  const size_t device = 2;
  const DeviceState state = Sim().Device(device);
  const Bytes groupReply = {0, static_cast<uint8_t>(state.groupId >> 8),
                            static_cast<uint8_t>(state.groupId)};
  Sim().SetFaults(device, DeviceFaults{.delayMs = 1250});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    // Sent once the request is under way: anything already waiting is dropped before sending.
    std::jthread stray([&] {
      PauseMs(200);
      SendStray(c, state.address);
    });
    CommandSet reply;
    const int rc =
        c.tcp ? Unicast(device, 19, {0}, reply) : Broadcast(82, MacBytes(state.mac), reply);
    stray.join();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(reply.value, groupReply);
    EXPECT_EQ(log_.Count("command result:"), 0);
    EXPECT_EQ(log_.Count("Select timeout\n"), 1) << "the first attempt waits out its second";
    EXPECT_TRUE(log_.Contains(c.logged)) << log_.Text();
    EXPECT_EQ(log_.Count("unusable reply packet skipped\n"), 1);
  }
}

// A device that answers twice leaves its second answer waiting; the next request with the
// same identifier must get the device's new answer, not that leftover.
TEST_F(EngineAgainstFaults, LeftoverDuplicateIsNotTakenAsTheNextAnswer) {
  const size_t device = 2;
  const MacAddress mac = Sim().Device(device).mac;
  for (const bool tcp : {true, false}) {
    SCOPED_TRACE(tcp ? "TCP" : "UDP");
    log_.Clear();
    Sim().UpdateDevice(device, [](DeviceState& s) { s.groupId = 11; });
    Sim().SetFaults(device, DeviceFaults{.duplicateReply = true});
    CommandSet reply;
    auto ask = [&] {
      return tcp ? Unicast(device, 19, {0}, reply) : Broadcast(82, MacBytes(mac), reply);
    };
    ASSERT_EQ(ask(), 0);
    EXPECT_EQ(reply.value, Bytes({0, 0, 11}));
    PauseMs(200);  // the second answer is surely waiting now

    Sim().SetFaults(device, DeviceFaults{});
    Sim().UpdateDevice(device, [](DeviceState& s) { s.groupId = 12; });
    ASSERT_EQ(ask(), 0);
    EXPECT_EQ(reply.value, Bytes({0, 0, 12})) << "the first request's second answer was taken";
    EXPECT_EQ(log_.Count(tcp ? "discarded 1 stale TCP reply packet(s) before the request\n"
                             : "discarded 1 stale UDP reply packet(s) before the request\n"),
              1)
        << log_.Text();
  }
}

// A failed item is received past, so a wrong value checksum ends as no reply.
TEST_F(EngineAgainstFaults, ValueChecksumOffByOneEndsAsNoReply) {
  Sim().SetFaults(1, DeviceFaults{.badValueChecksum = true});
  CommandSet reply;
  const ScopedReplyTiming shortWait(ShortReplyTiming());  // the answer is not taken: waited out
  EXPECT_EQ(Unicast(1, 19, {0}, reply), -1);
  EXPECT_EQ(log_.Count("command result: -1\n"), 1);
  EXPECT_FALSE(reply.hasValue);
}

TEST_F(EngineAgainstFaults, ReplyConnectionFromAnotherAddressIsRefused) {
  Sim().SetFaults(0, DeviceFaults{.replyFromOtherAddress = true});
  CommandSet reply;
  const ScopedReplyTiming shortWait(ShortReplyTiming());  // the answer is not taken: waited out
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

// Each thread learns the result of its own request, whatever requests other threads made
// after it: every thread reads its result only once all three requests have ended.
TEST_F(EngineAgainstFaults, EachThreadSeesTheResultOfItsOwnRequest) {
  Sim().SetFaults(0, DeviceFaults{.replyIdOverride = 0xFFFE});
  Sim().SetFaults(1, DeviceFaults{.badHeaderChecksum = true});
  ClearLastRequestResult();
  std::barrier allDone(3);
  int seen[3] = {-9, -9, -9};
  auto worker = [&](size_t device) {
    CommandSet reply;
    SendCommand(Sim().Device(device).address, Request(19, {0}), reply, 20);
    allDone.arrive_and_wait();
    seen[device] = LastRequestResult();
  };
  {
    std::jthread a(worker, 0);
    std::jthread b(worker, 1);
    std::jthread c(worker, 2);
  }
  EXPECT_EQ(seen[0], kResultDeviceError);
  EXPECT_EQ(seen[1], kResultHeaderError);
  EXPECT_EQ(seen[2], kResultOk);
  EXPECT_EQ(LastRequestResult(), kResultNone) << "this thread made no request";
}

}  // namespace
}  // namespace lumetra::devsim::testing
