#include "link/packet_io.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "link/cipher.h"
#include "link/link.h"
#include "link/log.h"
#include "link/sockaddr.h"
#include "link/socket.h"

namespace lumetra {
namespace {

constexpr int kWritableWaitMs = 1000;
// Bound on establishing a TCP connection, so that an absent device cannot hold the link
// for the operating system's full connect time-out.
constexpr int kConnectTimeoutMs = 5000;

// Connects a non-blocking socket with a bounded wait and makes it blocking for the send;
// true when the connection is established.
bool ConnectTcp(int fd, const sockaddr_in& dest) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&dest), sizeof dest);
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    // A signal the process handles (Ctrl-C as a stop request) does not fail the request.
    do {
      rc = ::poll(&p, 1, kConnectTimeoutMs);
    } while (rc < 0 && errno == EINTR);
    int err = 0;
    socklen_t len = sizeof err;
    if (rc == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) {
      rc = 0;
    } else {
      rc = -1;
    }
  }
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);  // blocking again for the send
  return rc == 0;
}

// Waits for `fd` to become readable; returns poll's result.
int WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, timeoutMs);
  } while (rc < 0 && errno == EINTR);
  if (rc > 0 && (p.revents & (POLLIN | POLLERR | POLLHUP)) == 0) return 0;
  return rc;
}

}  // namespace

Ipv4 DataWriteDestination(const Ipv4& target, bool tcp) {
  const Ipv4 broadcast = LinkBroadcastIp();
  if (!tcp && target[0] == 255 && broadcast[0] != 0) return broadcast;
  return target;
}

void DataWrite(const Ipv4& target, bool tcp, const uint8_t* payload, int length) {
  // A TCP socket starts non-blocking for the bounded connect (which makes it blocking again).
  Socket s(::socket(AF_INET, tcp ? SOCK_STREAM | SOCK_NONBLOCK : SOCK_DGRAM, 0));
  if (!s.valid()) {
    LogLine(tcp ? "Could not create TCP socket : %d" : "Could not create UDP socket : %d", errno);
    return;
  }
  if (length < 0 || length > kMaxPayloadLength) {
    LogLine("payload of %d bytes does not fit the packet buffer\n", length);
    return;
  }
  const sockaddr_in dest =
      SockAddr(DataWriteDestination(target, tcp), tcp ? kDeviceTcpPort : kDeviceUdpPort);
  if (tcp) {
    if (!ConnectTcp(s.fd(), dest)) {
      LogLine("connect error\n");
      return;
    }
    pollfd p{s.fd(), POLLOUT, 0};
    const int ready = ::poll(&p, 1, kWritableWaitMs);
    if (ready == 0) {
      LogLine("connect error\n");
      return;
    }
    LogLine("result = %d\n", ready);
  } else {
    const int one = 1;
    ::setsockopt(s.fd(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&dest), sizeof dest) != 0) {
      LogLine("connect error\n");
      return;
    }
  }

  const std::vector<uint8_t> cipher = SealRequest(tcp, payload, length);
  if (cipher.empty()) return;
  if (::send(s.fd(), cipher.data(), cipher.size(), MSG_NOSIGNAL) < 0) {
    LogLine("Send failed\n");
  }
}

std::vector<uint8_t> SealRequest(bool tcp, const uint8_t* payload, int length) {
  if (length < 0 || length > kMaxPayloadLength) return {};
  // Request envelope: magic, console address, reply port, payload.
  std::vector<uint8_t> plain(static_cast<size_t>(length) + kEnvelopeHeaderLength, 0);
  std::memcpy(plain.data(), kEnvelopeMagic, kEnvelopeMagicLength);
  const Ipv4 local = LinkLocalIp();
  std::copy(local.begin(), local.end(), plain.begin() + 8);
  const uint16_t replyPort = tcp ? kConsoleTcpPort : kConsoleUdpPort;
  plain[12] = static_cast<uint8_t>(replyPort >> 8);
  plain[13] = static_cast<uint8_t>(replyPort & 0xFF);
  if (length > 0)
    std::memcpy(plain.data() + kEnvelopeHeaderLength, payload, static_cast<size_t>(length));
  LogByteDump("gpIpOutPacketBuffer[i]):,", plain);

  std::vector<uint8_t> cipher;
  if (!AesEncrypt(plain, cipher)) {
    LogLine("aes_encrypt_string failed\n");
    return {};
  }
  return cipher;
}

UdpRequestSender::UdpRequestSender(const uint8_t* payload, int length)
    : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)),
      packet_(SealRequest(false, payload, length)) {
  if (!socket_.valid()) LogLine("Could not create UDP socket : %d", errno);
}

bool UdpRequestSender::SendTo(const Ipv4& device) const {
  if (!valid()) return false;
  const sockaddr_in dest = SockAddr(device, kDeviceUdpPort);
  ssize_t n;
  do {
    n = ::sendto(socket_.fd(), packet_.data(), packet_.size(), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&dest), sizeof dest);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(packet_.size());
}

bool WaitForReply(bool tcp, std::chrono::steady_clock::time_point deadline) {
  const int fd = tcp ? LinkTcpReplySocket() : LinkUdpReplySocket();
  for (;;) {
    const auto left = deadline - std::chrono::steady_clock::now();
    const auto ns =
        std::max<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(left).count(), 0);
    const timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    if (fd < 0) {
      ::nanosleep(&wait, nullptr);
      return false;
    }
    pollfd p{fd, POLLIN, 0};
    const int rc = ::ppoll(&p, 1, &wait, nullptr);
    if (rc > 0) return true;
    if (rc == 0 || errno != EINTR) return false;
  }
}

int DiscardPendingReplies(bool tcp) {
  const int fd = tcp ? LinkTcpReplySocket() : LinkUdpReplySocket();
  if (fd < 0) return 0;
  // Usually nothing is pending: one look, and the socket's flags stay as they are.
  if (WaitReadable(fd, 0) <= 0) return 0;
  // Non-blocking for the drain, so a connection that vanishes between poll and accept
  // cannot hold the caller.
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  // Bounded, so a steady stream of packets cannot hold the request back.
  constexpr int kMostDropped = 256;
  int dropped = 0;
  while (dropped < kMostDropped) {
    if (tcp) {
      Socket stale(::accept(fd, nullptr, nullptr));
      if (!stale.valid()) break;
    } else {
      uint8_t scrap[kReceiveBufferSize];
      if (::recv(fd, scrap, sizeof scrap, 0) < 0) break;
    }
    ++dropped;
  }
  ::fcntl(fd, F_SETFL, flags);
  if (dropped > 0) {
    LogLine("discarded %d stale %s reply packet(s) before the request\n", dropped,
            tcp ? "TCP" : "UDP");
  }
  return dropped;
}

namespace {

// One wait of at most `waitMs` for one packet; see DataRead.
int ReadOnce(bool tcp, uint8_t* buffer, int size, const Ipv4* expectedTcpPeer, int waitMs,
             bool& arrived) {
  arrived = false;
  const int listenFd = tcp ? LinkTcpReplySocket() : LinkUdpReplySocket();
  if (listenFd < 0) {
    LogLine("ERROR at %s[%d]\n", "DataRead", 527);
    return 0;
  }
  const int ready = WaitReadable(listenFd, waitMs);
  if (ready < 0) {
    LogLine("ERROR at %s[%d]\n", "DataRead", 527);
    return 0;
  }
  if (ready == 0) {
    LogLine("Select timeout\n");
    return 0;
  }

  int count = 0;
  if (tcp) {
    sockaddr_in peer{};
    socklen_t peerLen = sizeof peer;
    Socket conn(::accept(listenFd, reinterpret_cast<sockaddr*>(&peer), &peerLen));
    if (!conn.valid()) {
      count = -1;
    } else {
      const Ipv4 from = FromHostOrder(ntohl(peer.sin_addr.s_addr));
      if (expectedTcpPeer != nullptr && from != *expectedTcpPeer) {
        const Ipv4& want = *expectedTcpPeer;
        LogLine("reply connection from %d.%d.%d.%d refused (request went to %d.%d.%d.%d)\n",
                from[0], from[1], from[2], from[3], want[0], want[1], want[2], want[3]);
        arrived = true;
        return 0;
      }
      // A peer that connects and stays silent must not hold the console.
      const int silentMs = CurrentReplyTiming().waitMs;
      timeval tv{silentMs / 1000, (silentMs % 1000) * 1000};
      ::setsockopt(conn.fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      count = static_cast<int>(::recv(conn.fd(), buffer, static_cast<size_t>(size), 0));
    }
  } else {
    count = static_cast<int>(
        ::recvfrom(listenFd, buffer, static_cast<size_t>(size), 0, nullptr, nullptr));
    if (count < 0) {
      LogLine("recvfrom() failed with error code : %d", errno);
    } else {
      LogLine("recv data size:%d \n", count);
    }
  }
  LogLine("\n");
  if (count < 0) return count;
  arrived = true;

  return DecipherPacket(buffer, count);
}

}  // namespace

int DecipherPacket(uint8_t* buffer, int count) {
  if (count <= 0) return 0;
  // Devices send whole cipher blocks; a trailing partial block cannot be deciphered.
  const int whole = count - count % 16;
  if (whole != count) {
    LogLine("dropped %d trailing bytes of a partial cipher block\n", count - whole);
  }
  std::vector<uint8_t> plain(static_cast<size_t>(whole));
  if (!AesDecryptBlocks({buffer, static_cast<size_t>(whole)}, plain.data())) {
    LogLine("packet of %d bytes could not be deciphered\n", count);
    return 0;
  }
  std::memset(buffer, 0, static_cast<size_t>(count));
  if (whole > 0) std::memcpy(buffer, plain.data(), static_cast<size_t>(whole));
  return whole;
}

int DataRead(bool tcp, uint8_t* buffer, int size, const Ipv4* expectedTcpPeer) {
  bool arrived = false;
  return ReadOnce(tcp, buffer, size, expectedTcpPeer, CurrentReplyTiming().waitMs, arrived);
}

int DataRead(bool tcp, uint8_t* buffer, int size, const Ipv4* expectedTcpPeer, bool& arrived) {
  return ReadOnce(tcp, buffer, size, expectedTcpPeer, CurrentReplyTiming().waitMs, arrived);
}

int DataReadUntil(bool tcp, uint8_t* buffer, int size, const Ipv4* expectedTcpPeer,
                  std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int waitMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    bool arrived = false;
    const int n = ReadOnce(tcp, buffer, size, expectedTcpPeer, waitMs, arrived);
    // Only a wait that saw nothing (or failed) ends here.
    if (n != 0 || !arrived) return n;
    LogLine("unusable reply packet skipped\n");
  }
}

}  // namespace lumetra
