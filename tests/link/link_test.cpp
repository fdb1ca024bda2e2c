// The link against raw loopback sockets standing in for a device.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "link/cipher.h"
#include "link/link.h"
#include "link/packet_io.h"
#include "link/socket.h"
#include "startup/link_startup.h"
#include "support/log_capture.h"
#include "support/process_reset.h"

namespace lumetra {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::LogCapture;

// ToHostOrder yields the address as a host-order number and htonl turns it into network order, so
// {127, 0, 1, 1} lies in memory as those four bytes in that order.
sockaddr_in Addr(const Ipv4& ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(ToHostOrder(ip));
  return a;
}

// Opens an IPv4 socket at a chosen address; port 0 lets the kernel pick one. Passing listening as
// false keeps a TCP socket free to connect out from that address. A failed bind is recorded, but
// the test runs on with the unbound socket.
Socket Bound(int type, const Ipv4& ip, uint16_t port, bool listening = true) {
  Socket s(::socket(AF_INET, type, 0));
  const int one = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = Addr(ip, port);
  EXPECT_EQ(::bind(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  if (type == SOCK_STREAM && listening) ::listen(s.fd(), 4);
  return s;
}

// Padding is left in place, so callers see the PKCS#7 bytes and must count them in what they
// expect.
Bytes Decipher(const Bytes& cipher) {
  Bytes plain(cipher.size());
  EXPECT_TRUE(AesDecryptBlocks(cipher, plain.data()));
  return plain;
}

// Waits at most two seconds. A timeout gives an empty result, which fails the caller's size check
// instead of hanging the test.
Bytes ReceiveDatagram(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 2000) != 1) return {};
  Bytes b(2000);
  const ssize_t n = ::recv(fd, b.data(), b.size(), 0);
  b.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return b;
}

const Bytes kQueryItem = {0x74, 0x00, 0xFE, 0x00, 0x0B, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};

class Link : public ::testing::Test {
 protected:
  // The link and the broadcast address outlive a single test, so state is reset on both sides: a
  // test neither inherits settings nor leaves ports bound for the next one.
  void SetUp() override {
    ResetProcessStateForTests();
    SetQuietDumps(true);
  }
  void TearDown() override { ResetProcessStateForTests(); }
};

TEST_F(Link, UdpRequestCarriesTheWorkedEnvelope) {
  // Bound to the wildcard address so that it also receives a datagram sent to 127.255.255.255.
  Socket device = Bound(SOCK_DGRAM, {0, 0, 0, 0}, kDeviceUdpPort);
  IptvLinkStartup({192, 168, 1, 10});
  IptvSetBroadcastIp({127, 255, 255, 255});  // the broadcast goes out on loopback
  DataWrite({255, 255, 255, 255}, false, kQueryItem.data(), static_cast<int>(kQueryItem.size()));
  const Bytes cipher = ReceiveDatagram(device.fd());
  // The envelope is 8 fixed bytes, 4 of address and 2 of port; with the 17-byte item that makes
  // 31, and one padding byte fills the second 16-byte block.
  ASSERT_EQ(cipher.size(), 32u);
  Bytes expected = {0x49, 0x50, 0x54, 0x56, 0x5F, 0x43, 0x4D,
                    0x44, 0xC0, 0xA8, 0x01, 0x0A, 0x23, 0x34};
  expected.insert(expected.end(), kQueryItem.begin(), kQueryItem.end());
  expected.push_back(0x01);  // PKCS#7
  EXPECT_EQ(Decipher(cipher), expected);
}

TEST_F(Link, TcpRequestCarriesReplyPort9011) {
  Socket device = Bound(SOCK_STREAM, {127, 0, 1, 1}, kDeviceTcpPort);
  StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
  const Bytes item = {0x74, 0x00, 0x1F, 0x00, 0x02, 0x21, 0x00, 0x00};
  // The request is sent from its own thread so that this one can accept and drain the connection
  // meanwhile.
  std::thread sender([&] {
    DataWrite({127, 0, 1, 1}, true, item.data(), static_cast<int>(item.size()));
  });
  Socket conn(::accept(device.fd(), nullptr, nullptr));
  Bytes cipher(100);
  size_t got = 0;
  // TCP may deliver the request in pieces, so they are gathered until recv returns 0, when the
  // sender closes its side.
  for (ssize_t n; (n = ::recv(conn.fd(), cipher.data() + got, cipher.size() - got, 0)) > 0;) {
    got += static_cast<size_t>(n);
  }
  sender.join();
  cipher.resize(got);
  ASSERT_EQ(cipher.size(), 32u);
  const Bytes plain = Decipher(cipher);
  // The port is big-endian: 0x2333 is 9011. The UDP request carries 0x2334, 9012, in the same
  // place.
  EXPECT_EQ(Bytes(plain.begin() + 8, plain.begin() + 14), (Bytes{127, 0, 0, 1, 0x23, 0x33}));
  EXPECT_EQ(Bytes(plain.begin() + 14, plain.begin() + 22), item);
}

TEST_F(Link, BroadcastRuleAppliesToUdpOnly) {
  struct Case {
    Ipv4 broadcast;
    Ipv4 target;
    bool tcp;
    Ipv4 destination;
  };
  const std::vector<Case> cases = {
      {{192, 168, 1, 255}, {255, 255, 255, 255}, false, {192, 168, 1, 255}},
      {{0, 0, 0, 0}, {255, 255, 255, 255}, false, {255, 255, 255, 255}},
      {{192, 168, 1, 255}, {255, 1, 2, 3}, false, {192, 168, 1, 255}},
      {{192, 168, 1, 255}, {255, 1, 2, 3}, true, {255, 1, 2, 3}},
      {{192, 168, 1, 255}, {127, 0, 1, 4}, false, {127, 0, 1, 4}},
  };
  for (const auto& c : cases) {
    IptvSetBroadcastIp(c.broadcast);
    EXPECT_EQ(DataWriteDestination(c.target, c.tcp), c.destination);
  }
}

TEST_F(Link, UdpReadDeciphersWholeBlocksAndKeepsPadding) {
  LogCapture log;
  StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
  Bytes plain(48);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> cipher;
  ASSERT_TRUE(AesEncrypt(plain, cipher));
  cipher.resize(48);  // the device's zero-free padding block is not part of this test
  Socket device = Bound(SOCK_DGRAM, {127, 0, 1, 1}, 0);
  sockaddr_in console = Addr({127, 0, 0, 1}, kConsoleUdpPort);
  struct Case {
    size_t sent;
    int returned;
  };
  // 50 bytes hold three whole 16-byte blocks and two stray 0xEE bytes; the strays are dropped and
  // 48 is returned, as for the exact datagram.
  for (Case c : {Case{48, 48}, Case{50, 48}}) {
    Bytes datagram = cipher;
    datagram.resize(c.sent, 0xEE);
    ::sendto(device.fd(), datagram.data(), datagram.size(), 0,
             reinterpret_cast<sockaddr*>(&console), sizeof console);
    uint8_t buffer[kReceiveBufferSize];
    ASSERT_EQ(DataRead(false, buffer, sizeof buffer), c.returned);
    EXPECT_EQ(Bytes(buffer, buffer + 48), plain);
  }
  EXPECT_TRUE(log.Contains("recv data size:48 \n"));
  EXPECT_TRUE(log.Contains("dropped 2 trailing bytes"));
}

TEST_F(Link, TcpReplyFromAnotherPeerIsRefused) {
  LogCapture log;
  StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
  std::vector<uint8_t> cipher;
  ASSERT_TRUE(AesEncrypt(Bytes(20, 0x33), cipher));
  // Binding before connecting fixes the source address the link sees. The connection and its data
  // wait in the listen queue, so DataRead can pick them up after this returns, without a second
  // thread.
  auto sendFrom = [&](const Ipv4& from) {
    Socket s = Bound(SOCK_STREAM, from, 0, false);
    sockaddr_in console = Addr({127, 0, 0, 1}, kConsoleTcpPort);
    ASSERT_EQ(::connect(s.fd(), reinterpret_cast<sockaddr*>(&console), sizeof console), 0);
    ::send(s.fd(), cipher.data(), cipher.size(), 0);
  };
  const Ipv4 device = {127, 0, 1, 5};
  uint8_t buffer[kReceiveBufferSize];
  sendFrom({127, 0, 1, 9});
  EXPECT_EQ(DataRead(true, buffer, sizeof buffer, &device), 0);
  EXPECT_TRUE(log.Contains("reply connection from 127.0.1.9 refused"));
  sendFrom(device);
  // 20 plain bytes are padded to 32, and the returned count includes the padding.
  EXPECT_EQ(DataRead(true, buffer, sizeof buffer, &device), 32);
  EXPECT_EQ(Bytes(buffer, buffer + 20), Bytes(20, 0x33));
}

TEST_F(Link, NothingArrivingIsASelectTimeout) {
  LogCapture log;
  StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
  uint8_t buffer[kReceiveBufferSize];
  EXPECT_EQ(DataRead(false, buffer, sizeof buffer), 0);
  EXPECT_TRUE(log.Contains("Select timeout\n"));
}

TEST_F(Link, FailedTcpBindStillOpensUdpAndTheLock) {
  // The squatter listens, so on Linux a second bind to the port fails even if both sockets set
  // SO_REUSEADDR.
  Socket squatter = Bound(SOCK_STREAM, {0, 0, 0, 0}, kConsoleTcpPort);
  LogCapture log;
  IptvLinkStartup({127, 0, 0, 1});
  EXPECT_TRUE(log.Contains("TCP Socket Bind failed with error code : "));
  EXPECT_FALSE(log.Contains("TCP Socket Bind done"));
  // A failed TCP bind must not end the startup early: the UDP socket and the mutex are still set
  // up after it.
  EXPECT_TRUE(log.Contains("UDP Socket Bind done\n"));
  EXPECT_TRUE(log.Contains("DataIoMutex Init is Done\n"));
  EXPECT_TRUE(log.Contains("pTargetIp IP:127.0.0.1 \n"));
}

// A second program on a reply port, whichever starts first, never shares it silently: the link
// says which port it could not own, and a program after the link cannot bind the port at all.
TEST_F(Link, ReplyPortsAreOwnedOrTheProblemIsNamed) {
  for (const bool tcp : {true, false}) {
    SCOPED_TRACE(tcp ? "TCP" : "UDP");
    const int type = tcp ? SOCK_STREAM : SOCK_DGRAM;
    const uint16_t port = tcp ? kConsoleTcpPort : kConsoleUdpPort;
    {
      // The inner scope frees the port at its end, so the start that follows can own it.
      Socket squatter = Bound(type, {0, 0, 0, 0}, port);
      IptvLinkStartup({127, 0, 0, 1});
      const std::string problem = LinkReplyPortProblem();
      EXPECT_NE(problem.find("reply port " + std::to_string(port)), std::string::npos) << problem;
      EXPECT_NE(problem.find("another program uses it"), std::string::npos) << problem;
      // The other protocol's port may have been bound despite the problem, so the link is closed
      // before it is started again.
      IptvLinkShutdown();
    }
    IptvLinkStartup({127, 0, 0, 1});
    EXPECT_EQ(LinkReplyPortProblem(), "");
    Socket late(::socket(AF_INET, type, 0));
    const int one = 1;
    ::setsockopt(late.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = Addr({0, 0, 0, 0}, port);
    // On Linux two UDP sockets that both set SO_REUSEADDR can share a port. The late socket sets
    // it, so this bind fails only while the link's own socket goes without it.
    EXPECT_NE(::bind(late.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    IptvLinkShutdown();
  }
}

TEST_F(Link, ShutdownTwiceClosesNothingTheSecondTime) {
  StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
  ASSERT_TRUE(LinkIsOpen());
  IptvLinkShutdown();
  EXPECT_FALSE(LinkIsOpen());
  // Closing an old descriptor number again could hit an unrelated socket that has since been given
  // the same number.
  IptvLinkShutdown();
  EXPECT_FALSE(LinkIsOpen());
  // The ports are free again: a new start binds them.
  LogCapture log;
  StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
  EXPECT_TRUE(log.Contains("TCP Socket Bind done\n"));
  EXPECT_TRUE(log.Contains("Broadcast IP:127.255.255.255 \n"));
}

TEST_F(Link, RequestAfterAFailedStartFailsAtItsSocket) {
  // No link: reading fails cleanly instead of crashing.
  LogCapture log;
  // No start function is called here; the link is simply in the closed state that the fixture's
  // reset leaves.
  uint8_t buffer[kReceiveBufferSize];
  EXPECT_EQ(DataRead(true, buffer, sizeof buffer), 0);
  EXPECT_TRUE(log.Contains("ERROR at DataRead[527]\n"));
}

}  // namespace
}  // namespace lumetra
