// The ports and the packet bytes pinned by literal values on both sides of the wire: what the
// console sends and takes in, and what the simulator takes in and answers. The ciphertexts
// below were made outside this code (openssl enc -aes-256-cbc -nopad, the default key and IV,
// over the plaintexts written beside them, padding included), so a change of cipher, key,
// padding, envelope or port on either side shows here even when both sides change alike.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <thread>
#include <vector>

#include "devsim/simulator.h"
#include "devsim/wire.h"
#include "link/link.h"
#include "link/log.h"
#include "link/packet_io.h"
#include "link/socket.h"
#include "startup/link_startup.h"
#include "support/process_reset.h"

namespace lumetra::devsim {
namespace {

using Bytes = std::vector<uint8_t>;

// The protocol's ports, as numbers.
constexpr uint16_t kDeviceTcp = 9001;
// In an envelope this is 23 2A, as in the UDP reply below.
constexpr uint16_t kDeviceUdp = 9002;
// 23 33 in an envelope, as in the TCP request below.
constexpr uint16_t kConsoleTcp = 9011;
// 23 34 in an envelope, as in the two UDP requests below.
constexpr uint16_t kConsoleUdp = 9012;

constexpr Ipv4 kLoopbackBroadcast = {127, 255, 255, 255};
// The simulator's first device must get this address, because the reply ciphertexts contain it.
// The last test asserts that before it sends anything.
constexpr Ipv4 kDevice = {127, 0, 1, 1};
constexpr Ipv4 kConsole = {127, 0, 0, 1};

// One packet at each stage of its making, so that a test can enter or compare at the stage it
// needs. The plaintext is the 14-byte envelope, the item and the padding; all the packets here
// come to 32 bytes.
struct Packet {
  const char* name;
  Ipv4 console;
  bool tcp;
  // Start byte 74, identifier, length, header checksum, value, value checksum. The length counts
  // the value and its checksum, so ten value bytes give 0B. Checksums are sums cut to one byte:
  // for the query 00 + FE + 00 + 0B is 109, written as 09.
  Bytes item;    // the coded request item
  // Requests are padded with bytes that hold the number of bytes added: 14 + 9 is 23, so the TCP
  // request ends in nine times 09. Replies are filled up with zeros.
  Bytes plain;   // the whole plaintext that is enciphered, padding included
  Bytes cipher;  // what goes on the wire
};

// The device query from 192.168.1.10 by UDP, the receiver group change of 7 for hardware
// address 00 11 22 33 44 55 by UDP, and a group set (command 5, value 00 07) by TCP.
const Packet kRequests[] = {
    {"query",
     {192, 168, 1, 10},
     false,
     {0x74, 0x00, 0xFE, 0x00, 0x0B, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00},
     {0x49, 0x50, 0x54, 0x56, 0x5F, 0x43, 0x4D, 0x44, 0xC0, 0xA8, 0x01,
      0x0A, 0x23, 0x34, 0x74, 0x00, 0xFE, 0x00, 0x0B, 0x09, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01},
     {0xc8, 0x7d, 0xcc, 0x50, 0x44, 0x03, 0x3f, 0xa2, 0x5e, 0x8a, 0x93,
      0xcc, 0xfe, 0xf2, 0x2b, 0x00, 0xf0, 0x94, 0x8d, 0xa5, 0x66, 0x4a,
      0xc6, 0x58, 0xad, 0xbd, 0x3e, 0x60, 0x05, 0x37, 0x2f, 0x31}},
    {"group by hardware address",
     kConsole,
     false,
     {0x74, 0x00, 0x50, 0x00, 0x09, 0x59, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x00, 0x07, 0x06},
     {0x49, 0x50, 0x54, 0x56, 0x5F, 0x43, 0x4D, 0x44, 0x7F, 0x00, 0x00,
      0x01, 0x23, 0x34, 0x74, 0x00, 0x50, 0x00, 0x09, 0x59, 0x00, 0x11,
      0x22, 0x33, 0x44, 0x55, 0x00, 0x07, 0x06, 0x03, 0x03, 0x03},
     {0x13, 0x59, 0x50, 0x87, 0x25, 0x76, 0xdd, 0xf1, 0x6b, 0x5f, 0x5e,
      0x46, 0xc8, 0x6e, 0x60, 0x0d, 0x50, 0x2e, 0xb7, 0xcc, 0x0d, 0x8d,
      0x0b, 0x6b, 0xe9, 0x58, 0xe7, 0x8d, 0x1f, 0x34, 0x69, 0xcb}},
    {"group by TCP",
     kConsole,
     true,
     {0x74, 0x00, 0x05, 0x00, 0x03, 0x08, 0x00, 0x07, 0x07},
     {0x49, 0x50, 0x54, 0x56, 0x5F, 0x43, 0x4D, 0x44, 0x7F, 0x00, 0x00,
      0x01, 0x23, 0x33, 0x74, 0x00, 0x05, 0x00, 0x03, 0x08, 0x00, 0x07,
      0x07, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09},
     {0x61, 0xea, 0x8a, 0xb1, 0xf2, 0x70, 0x32, 0xd4, 0x41, 0x27, 0xcd,
      0xd3, 0x0d, 0x21, 0x11, 0x28, 0xe6, 0xb9, 0x03, 0x6e, 0x84, 0x6f,
      0xa0, 0x56, 0x3b, 0x32, 0x78, 0xf0, 0x9a, 0x97, 0x45, 0x12}},
};

// The device at 127.0.1.1 answering the last two: reply 81 by UDP (port bytes 23 2A), reply
// 6 by TCP (23 29), each with status byte 0, zero-padded.
const Packet kUdpReply = {"reply 81",
                          kDevice,
                          false,
                          {0x74, 0x00, 0x51, 0x00, 0x02, 0x53, 0x00, 0x00},
                          {0x49, 0x50, 0x54, 0x56, 0x5F, 0x43, 0x4D, 0x44, 0x7F, 0x00, 0x01,
                           0x01, 0x23, 0x2A, 0x74, 0x00, 0x51, 0x00, 0x02, 0x53, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                          {0x8f, 0xf8, 0x2c, 0xf1, 0x7d, 0x20, 0x49, 0x1e, 0xb3, 0x70, 0x1e,
                           0xd8, 0x73, 0x55, 0x94, 0x4c, 0x4a, 0xcf, 0x55, 0xc4, 0xb8, 0x7d,
                           0xa3, 0x4f, 0xa4, 0x5c, 0xb4, 0x7f, 0x77, 0xcb, 0x91, 0x79}};
// Length 2 covers the status byte and its checksum, and the header checksum is 06 + 02 = 08.
// Envelope and item make 22 bytes, so ten zeros follow.
const Packet kTcpReply = {"reply 6",
                          kDevice,
                          true,
                          {0x74, 0x00, 0x06, 0x00, 0x02, 0x08, 0x00, 0x00},
                          {0x49, 0x50, 0x54, 0x56, 0x5F, 0x43, 0x4D, 0x44, 0x7F, 0x00, 0x01,
                           0x01, 0x23, 0x29, 0x74, 0x00, 0x06, 0x00, 0x02, 0x08, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                          {0xad, 0x82, 0xb0, 0x98, 0xa2, 0xf7, 0xbf, 0xa5, 0x47, 0xb6, 0xdf,
                           0x5e, 0x8a, 0x8d, 0xf4, 0x49, 0x83, 0xb4, 0xca, 0x39, 0xb5, 0x95,
                           0x65, 0xd8, 0x0a, 0xc3, 0x17, 0x85, 0x99, 0xa2, 0x49, 0x16}};

// ToHostOrder turns the four octets into a number and htonl puts it into the byte order that the
// socket calls expect.
sockaddr_in Addr(const Ipv4& ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(ToHostOrder(ip));
  return a;
}

// Opens a socket on a fixed address and port, and listens if it is a stream socket. SO_REUSEADDR
// lets a test take a port again soon after an earlier connection on it, and SO_BROADCAST is needed
// to send to the broadcast address. A failed bind is recorded as a test failure, but the socket is
// still returned, since ASSERT cannot be used in a function that returns a value.
Socket Bound(int type, const Ipv4& ip, uint16_t port) {
  Socket s(::socket(AF_INET, type, 0));
  const int one = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  ::setsockopt(s.fd(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  const sockaddr_in a = Addr(ip, port);
  EXPECT_EQ(::bind(s.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0)
      << FormatIpv4(ip) << ":" << port;
  if (type == SOCK_STREAM) ::listen(s.fd(), 4);
  return s;
}

// Waits up to three seconds. A closed or broken connection also counts as readable, and the read
// that follows then tells which it is.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 3000) == 1;
}

// One datagram, and the address and port it came from.
Bytes TakeDatagram(int fd, sockaddr_in* from = nullptr) {
  // Silence gives an empty result, which fails the caller's comparison instead of hanging the
  // test.
  if (!Readable(fd)) return {};
  Bytes b(2000);
  sockaddr_in source{};
  socklen_t len = sizeof source;
  const ssize_t n =
      ::recvfrom(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&source), &len);
  // Cuts the buffer to what arrived, or to nothing if the read failed, so the result can be
  // compared as a whole.
  b.resize(n > 0 ? static_cast<size_t>(n) : 0);
  if (from) *from = source;
  return b;
}

// One connection on the listener, read to its end, and the address it came from.
Bytes TakeConnection(int listener, Ipv4* peer = nullptr) {
  if (!Readable(listener)) return {};
  sockaddr_in source{};
  socklen_t len = sizeof source;
  Socket conn(::accept(listener, reinterpret_cast<sockaddr*>(&source), &len));
  if (peer) *peer = FromHostOrder(ntohl(source.sin_addr.s_addr));
  Bytes b(2000);
  size_t got = 0;
  // TCP may deliver the packet in pieces, so this reads on until the peer closes, an error occurs
  // or three seconds pass without data. A full buffer ends it too, because a read of length zero
  // returns 0.
  while (Readable(conn.fd())) {
    const ssize_t n = ::recv(conn.fd(), b.data() + got, b.size() - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  b.resize(got);
  return b;
}

// Sends from a bound address and port, so that the datagram arrives looking like one from the
// device. A failed ASSERT leaves only this helper; the caller carries on and then fails at its own
// read.
void SendDatagram(const Ipv4& from, uint16_t fromPort, const Ipv4& to, uint16_t toPort,
                  const Bytes& bytes) {
  Socket s = Bound(SOCK_DGRAM, from, fromPort);
  const sockaddr_in dest = Addr(to, toPort);
  ASSERT_EQ(::sendto(s.fd(), bytes.data(), bytes.size(), 0,
                     reinterpret_cast<const sockaddr*>(&dest), sizeof dest),
            static_cast<ssize_t>(bytes.size()));
}

// Port 0 leaves the source port to the system, so only the source address is fixed.
void SendConnection(const Ipv4& from, const Ipv4& to, uint16_t toPort, const Bytes& bytes) {
  Socket s(::socket(AF_INET, SOCK_STREAM, 0));
  const sockaddr_in source = Addr(from, 0);
  ASSERT_EQ(::bind(s.fd(), reinterpret_cast<const sockaddr*>(&source), sizeof source), 0);
  const sockaddr_in dest = Addr(to, toPort);
  ASSERT_EQ(::connect(s.fd(), reinterpret_cast<const sockaddr*>(&dest), sizeof dest), 0);
  // MSG_NOSIGNAL turns a connection closed by the peer into an error return; without it the signal
  // could end the whole test program.
  ASSERT_EQ(::send(s.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(bytes.size()));
}

// Resets the link's process-wide state before and after each test, so that no address, socket or
// setting passes from one test to another. Dumps are kept quiet while a test runs.
class WirePin : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessStateForTests();
    SetQuietDumps(true);
  }
  void TearDown() override {
    ResetProcessStateForTests();
    SetQuietDumps(false);
  }
};

TEST_F(WirePin, ConsoleSendsTheWorkedExamplesToTheDevicePorts) {
  for (const Packet& p : kRequests) {
    SCOPED_TRACE(p.name);
    // Each packet names its own console address, so the link is reset and started again for each
    // one.
    ResetProcessStateForTests();
    IptvLinkStartup(p.console);
    IptvSetBroadcastIp(kLoopbackBroadcast);
    Bytes sent;
    if (p.tcp) {
      // The listener has to exist before the sender thread starts, or its connection would be
      // refused.
      Socket device = Bound(SOCK_STREAM, kDevice, kDeviceTcp);
      // The write runs on a thread of its own so that this one can accept and read meanwhile. The
      // join comes before the socket and the captured packet go out of scope.
      std::thread sender([&] { DataWrite(kDevice, true, p.item.data(), int(p.item.size())); });
      sent = TakeConnection(device.fd());
      sender.join();
    } else {
      Socket device = Bound(SOCK_DGRAM, {0, 0, 0, 0}, kDeviceUdp);
      DataWrite({255, 255, 255, 255}, false, p.item.data(), int(p.item.size()));
      sent = TakeDatagram(device.fd());
    }
    // With a fixed key and IV the same plaintext gives the same ciphertext each time, so the bytes
    // can be compared directly.
    EXPECT_EQ(sent, p.cipher);
  }
}

TEST_F(WirePin, ConsoleTakesRepliesOnItsPorts) {
  // The link must be up before the packets below are sent, since it owns the ports they go to.
  StartLinkWithAddress(kConsole, {255, 0, 0, 0});
  uint8_t buffer[1500];

  SendDatagram(kDevice, kDeviceUdp, kConsole, kConsoleUdp, kUdpReply.cipher);
  // The count is that of the whole deciphered packet, two blocks of 16, with envelope and zero
  // padding still in it.
  ASSERT_EQ(DataRead(false, buffer, sizeof buffer), 32);
  EXPECT_EQ(Bytes(buffer, buffer + 32), kUdpReply.plain);

  SendConnection(kDevice, kConsole, kConsoleTcp, kTcpReply.cipher);
  ASSERT_EQ(DataRead(true, buffer, sizeof buffer, &kDevice), 32);
  EXPECT_EQ(Bytes(buffer, buffer + 32), kTcpReply.plain);
}

TEST_F(WirePin, SimulatorReadsTheWorkedExamples) {
  for (const Packet& p : kRequests) {
    SCOPED_TRACE(p.name);
    const auto plain = DecipherPacket(p.cipher);
    ASSERT_TRUE(plain.has_value());
    // Deciphering leaves the padding in place, so the result equals the full plaintext.
    EXPECT_EQ(*plain, p.plain);
    std::string why;
    const auto request = ParseRequest(*plain, &why);
    ASSERT_TRUE(request.has_value()) << why;
    EXPECT_EQ(request->consoleIp, p.console);
    // The port comes out of the envelope: 23 33 is 9011 and 23 34 is 9012.
    EXPECT_EQ(request->consolePort, p.tcp ? kConsoleTcp : kConsoleUdp);
    // The identifier is in bytes 1 and 2 of the item, high byte first: 00 50 is 80.
    EXPECT_EQ(request->item.commandId, (p.item[1] << 8) | p.item[2]);
    // The value lies between the six header bytes and the checksum at the end.
    EXPECT_EQ(request->item.value, Bytes(p.item.begin() + 6, p.item.end() - 1));
  }
}

TEST_F(WirePin, SimulatorAnswersFromTheDevicePorts) {
  SimulatorConfig config;
  // With no transmitters, device 0 is the receiver that the group change by hardware address is
  // meant for.
  config.txCount = 0;
  config.rxCount = 1;
  config.log = [](std::string_view) {};
  std::string error;
  auto sim = Simulator::Start(config, &error);
  ASSERT_TRUE(sim) << error;
  ASSERT_EQ(sim->Device(0).address, kDevice);
  sim->UpdateDevice(0, [](DeviceState& s) {
    // The same hardware address as in the request, which is how the device recognises that the
    // broadcast is for it.
    s.mac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    // Any group other than 7 would do, so that the 7 read back later can only come from the
    // request.
    s.groupId = 1;
  });

  {
    Socket console = Bound(SOCK_DGRAM, kConsole, kConsoleUdp);
    const sockaddr_in to = Addr(kLoopbackBroadcast, kDeviceUdp);
    const Bytes& request = kRequests[1].cipher;
    ASSERT_EQ(::sendto(console.fd(), request.data(), request.size(), 0,
                       reinterpret_cast<const sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(request.size()));
    sockaddr_in from{};
    EXPECT_EQ(TakeDatagram(console.fd(), &from), kUdpReply.cipher);
    EXPECT_EQ(FromHostOrder(ntohl(from.sin_addr.s_addr)), kDevice);
    EXPECT_EQ(ntohs(from.sin_port), kDeviceUdp);
    // Read only after the answer has come in, by which time the device has dealt with the request.
    EXPECT_EQ(sim->Device(0).groupId, 7);
  }

  // The UDP request left the group at 7, so it goes back to 1 to let the TCP request show its own
  // effect.
  sim->UpdateDevice(0, [](DeviceState& s) { s.groupId = 1; });
  {
    // The answer does not come back on the request's connection. The device opens a new one to the
    // console's port 9011, so this listener must be there before the request is sent.
    Socket console = Bound(SOCK_STREAM, kConsole, kConsoleTcp);
    SendConnection(kConsole, kDevice, kDeviceTcp, kRequests[2].cipher);
    Ipv4 peer{};
    EXPECT_EQ(TakeConnection(console.fd(), &peer), kTcpReply.cipher);
    // The new connection must come from the device's own address, not just from anywhere on the
    // loopback network.
    EXPECT_EQ(peer, kDevice);
    EXPECT_EQ(sim->Device(0).groupId, 7);
  }
}

}  // namespace
}  // namespace lumetra::devsim
