// The device query by broadcast, answered by every simulated device.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <map>

#include "link/cipher.h"
#include "link/packet_io.h"
#include "link/socket.h"
#include "support/sim_network.h"

namespace lumetra::devsim::testing {
namespace {

using namespace ::lumetra::testing;

// Sends the device query over UDP and compares the answers with records built from the simulator's
// own device states. Most tests go through QueryRound, which uses this process's link and keeps
// the envelope and value of each valid answer. The fixture's Sim() supplies the expected states,
// takes the faults to inject and lists the requests the devices received. The last test bypasses
// the link's sending and receiving and does the framing and encryption by hand, to see where the
// datagrams really come from.
struct QueryAnswer {
  Bytes envelope;  // the 14 bytes before the item
  Bytes value;
};

// One round of the scan: the query by UDP broadcast, then every answer until a second
// passes without one.
std::vector<QueryAnswer> QueryRound(const Bytes& queryValue, const Ipv4& target = kEveryone) {
  CommandStream stream;
  // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT.
  EXPECT_EQ(EncodeCommandSet(Request(254, queryValue), stream), 0);
  DataWrite(target, false, stream.data.data(), stream.length);
  std::vector<QueryAnswer> answers;
  uint8_t buffer[kReceiveBufferSize];
  for (;;) {
    const int n = DataRead(false, buffer, sizeof buffer);
    if (n <= 0) break;
    CommandSet item;
    // Incomplete items, error states and other commands are passed over, so a device that answers
    // wrongly shows up as a missing answer.
    if (AssembleReply(false, buffer, n, 0, item, nullptr) == 1 && item.status == 0 &&
        item.commandId == 255) {
      answers.push_back({Bytes(buffer, buffer + 14), item.value});
    }
  }
  // Drops any half-assembled reply, which would otherwise be carried into the next round.
  ResetReplyAssembly(false);
  return answers;
}

// The 52-byte record, put together field by field from the device's state.
Bytes ExpectedRecord(const DeviceState& d) {
  // The name is padded with zeros to 32 bytes. The address follows at offset 32, the port at 36,
  // the group at 38, the kind at 40, the MAC address at 44 and the device id at 50.
  Bytes r(32, 0);
  std::copy(d.name.begin(), d.name.end(), r.begin());
  r.insert(r.end(), d.address.begin(), d.address.end());
  r.insert(r.end(), {0x23, 0x29});  // port 9001
  // High byte first: group 300 becomes 1, 44.
  r.insert(r.end(), {static_cast<uint8_t>(d.groupId >> 8), static_cast<uint8_t>(d.groupId)});
  r.insert(r.end(), {d.kind, d.info1, d.info2, d.info3});
  r.insert(r.end(), d.mac.begin(), d.mac.end());
  // The id goes low byte first, unlike port and group; the factory's ids end at 250, so the second
  // byte is 0.
  r.insert(r.end(), {static_cast<uint8_t>(d.deviceId), 0});
  return r;
}

// The envelope holds an 8-byte tag, the sender's address at offset 8 and its port at 12. Tests
// tell the devices apart by this address, as the order of the answers is not fixed.
Ipv4 EnvelopeAddress(const QueryAnswer& a) {
  return {a.envelope[8], a.envelope[9], a.envelope[10], a.envelope[11]};
}

using Query = SmallNetworkTest;

TEST_F(Query, EveryDeviceAnswersTheBroadcastWithItsRecord) {
  const auto answers = QueryRound(Bytes(10, 0));
  ASSERT_EQ(answers.size(), Sim().DeviceCount());
  std::map<size_t, int> seen;
  for (const auto& a : answers) {
    const auto device = Sim().FindByIp(EnvelopeAddress(a));
    ASSERT_TRUE(device.has_value());
    ++seen[*device];
    EXPECT_EQ(Bytes(a.envelope.begin(), a.envelope.begin() + 8),
              Bytes({'I', 'P', 'T', 'V', '_', 'C', 'M', 'D'}));
    // Port 9002, high byte first: 35 * 256 + 42. The record itself names port 9001.
    EXPECT_EQ(Bytes(a.envelope.begin() + 12, a.envelope.end()), Bytes({0x23, 0x2A}));
    EXPECT_EQ(a.value, ExpectedRecord(Sim().Device(*device))) << "device " << *device;
  }
  // As many different devices as answers, so each device answered exactly once.
  EXPECT_EQ(seen.size(), Sim().DeviceCount());
  for (const auto& r : Sim().Requests()) {
    EXPECT_FALSE(r.tcp);
    EXPECT_EQ(r.consoleIp, kConsoleIp);
    EXPECT_EQ(r.consolePort, kConsoleUdpPort);
    EXPECT_EQ(r.value, Bytes(10, 0));
  }
}

TEST_F(Query, AQueryNamingAKindIsAnsweredByThatKindOnly) {
  for (const uint8_t kind : {kKindRx, kKindTx}) {
    // A first byte of 1 makes the second byte a filter on the kind; the all-zero value used
    // elsewhere reaches both kinds.
    const auto answers = QueryRound({1, kind, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(answers.size(), static_cast<size_t>(kind == kKindTx ? kTx : kRx));
    for (const auto& a : answers) EXPECT_EQ(a.value.at(40), kind);
  }
}

TEST_F(Query, ScanFaultsShapeTheRecord) {
  // 40 bytes end the record just before the kind, so name, address, port and group are still
  // there.
  Sim().SetFaults(0, DeviceFaults{.queryReplyLength = 40});
  Sim().SetFaults(1, DeviceFaults{.reportedKind = 2});
  Sim().SetFaults(2, DeviceFaults{.nameChangesEachQuery = true});
  std::map<size_t, Bytes> first;
  for (int round = 0; round < 2; ++round) {
    for (const auto& a : QueryRound(Bytes(10, 0))) {
      const size_t device = *Sim().FindByIp(EnvelopeAddress(a));
      const Bytes expected = ExpectedRecord(Sim().Device(device));
      switch (device) {
        case 0:
          EXPECT_EQ(a.value, Bytes(expected.begin(), expected.begin() + 40));
          break;
        case 1:
          EXPECT_EQ(a.value.at(40), 2);
          break;
        case 2:
          EXPECT_NE(Bytes(a.value.begin(), a.value.begin() + 32),
                    Bytes(expected.begin(), expected.begin() + 32));
          if (round == 1) {
            EXPECT_NE(a.value, first[device]) << "the name did not change between rounds";
          }
          break;
        default:
          EXPECT_EQ(a.value, expected);
      }
      // emplace keeps an existing entry, so the map holds the answers of round 0 while round 1 is
      // compared with them.
      first.emplace(device, a.value);
    }
  }
}

// A device that answers late holds up nobody else: its answer comes last.
// A query sent to one address is answered by the device there alone, and by nobody where no
// device is (a scan's unicast queries to every host of a range).
TEST_F(Query, AUnicastQueryIsAnsweredOnlyByTheDeviceAtItsAddress) {
  const Ipv4 second = Sim().Device(1).address;
  const auto one = QueryRound(Bytes(10, 0), second);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(EnvelopeAddress(one[0]), second);
  EXPECT_EQ(one[0].value, ExpectedRecord(Sim().Device(1)));

  // Forgets the request that the unicast query above left behind, so that the list shows only what
  // the next query causes.
  Sim().ClearRequests();
  EXPECT_TRUE(QueryRound(Bytes(10, 0), {127, 0, 1, 200}).empty());
  EXPECT_TRUE(Sim().Requests().empty()) << "no device took it in";
}

TEST_F(Query, ALateDeviceDoesNotHoldUpTheOthers) {
  // 400 ms is less than the second of silence that ends a round, so the late answer still counts
  // and must be the last one.
  Sim().SetFaults(0, DeviceFaults{.delayMs = 400});
  const auto answers = QueryRound(Bytes(10, 0));
  ASSERT_EQ(answers.size(), Sim().DeviceCount());
  EXPECT_EQ(Sim().FindByIp(EnvelopeAddress(answers.back())), 0u);
}

// The answers leave from each device's own address and port 9002, seen by a plain socket.
TEST_F(Query, AnswersComeFromTheDevicesOwnAddress) {
  Socket s(::socket(AF_INET, SOCK_DGRAM, 0));
  ASSERT_TRUE(s.valid());
  sockaddr_in me{};
  me.sin_family = AF_INET;
  me.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in the address is 0, so the system picks a free one; getsockname then fills it in for
  // the envelope.
  ASSERT_EQ(::bind(s.fd(), reinterpret_cast<sockaddr*>(&me), sizeof me), 0);
  socklen_t len = sizeof me;
  ASSERT_EQ(::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&me), &len), 0);
  // Without SO_BROADCAST the system refuses to send to a broadcast address.
  const int one = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  // A missing answer makes recvfrom fail after two seconds instead of blocking the test for good.
  timeval tv{2, 0};
  ::setsockopt(s.fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

  CommandStream stream;
  ASSERT_EQ(EncodeCommandSet(Request(254, Bytes(10, 0)), stream), 0);
  // The envelope names this socket's address and port, high byte first: port 40000 would be 156,
  // 64.
  Bytes plain = {'I',
                 'P',
                 'T',
                 'V',
                 '_',
                 'C',
                 'M',
                 'D',
                 127,
                 0,
                 0,
                 1,
                 static_cast<uint8_t>(ntohs(me.sin_port) >> 8),
                 static_cast<uint8_t>(ntohs(me.sin_port))};
  plain.insert(plain.end(), stream.data.begin(), stream.data.end());
  std::vector<uint8_t> cipher;
  // The envelope is encrypted together with the command, not sent in the clear before it.
  ASSERT_TRUE(AesEncrypt(plain, cipher));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kDeviceUdpPort);
  to.sin_addr.s_addr = htonl(ToHostOrder({127, 255, 255, 255}));
  ASSERT_EQ(::sendto(s.fd(), cipher.data(), cipher.size(), 0, reinterpret_cast<sockaddr*>(&to),
                     sizeof to),
            static_cast<ssize_t>(cipher.size()));

  std::map<size_t, int> sources;
  for (size_t i = 0; i < Sim().DeviceCount(); ++i) {
    uint8_t buffer[1500];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n =
        ::recvfrom(s.fd(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    ASSERT_GT(n, 0);
    // AES works in blocks of 16 bytes, so an encrypted answer has a multiple of that length.
    EXPECT_EQ(n % 16, 0);
    EXPECT_EQ(ntohs(from.sin_port), kDeviceUdpPort);
    // The sender is taken from the datagram's source address, not from the envelope, which could
    // name a device whatever socket had sent it.
    const auto device = Sim().FindByIp(FromHostOrder(ntohl(from.sin_addr.s_addr)));
    ASSERT_TRUE(device.has_value());
    ++sources[*device];
  }
  // The loop takes exactly one datagram per device, so a device answering twice would leave
  // another one out of the map.
  EXPECT_EQ(sources.size(), Sim().DeviceCount());
}

}  // namespace
}  // namespace lumetra::devsim::testing
