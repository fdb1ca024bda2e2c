/*
 * Wraps the socket calls the simulator's serving threads need. One UDP socket on the wildcard
 * address serves all devices: receiving reports which address a datagram was sent to, and sending
 * names the address it should come from. TCP replies go in three steps: begin connecting from the
 * device's address, check the outcome once the socket is writable, then send. An eventfd lets
 * another thread interrupt a poll.
 */
#include "devsim/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "link/sockaddr.h"

namespace lumetra::devsim {
namespace {

constexpr int kListenBacklog = 16;
constexpr size_t kMaxDatagram = 65536;

// Reads errno itself, so call it straight after the failing call.
std::string Errno(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

void SetNonBlocking(int fd, bool on) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
}

}  // namespace

Socket BindTcpListener(const Ipv4& ip, uint16_t port, std::string* error) {
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!s.valid()) {
    if (error) *error = Errno("TCP socket");
    return s;
  }
  const int one = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  const sockaddr_in a = SockAddr(ip, port);
  if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(s.fd(), kListenBacklog) != 0) {
    if (error) *error = Errno("TCP listener on " + FormatIpv4(ip) + ":" + std::to_string(port));
    return Socket();
  }
  return s;
}

Socket BindSharedUdp(uint16_t port, std::string* error) {
  Socket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!s.valid()) {
    if (error) *error = Errno("UDP socket");
    return s;
  }
  const int one = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  ::setsockopt(s.fd(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  ::setsockopt(s.fd(), IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
  // The wildcard address takes in broadcasts and datagrams to any local address; the packet info
  // option set above tells them apart.
  const sockaddr_in a = SockAddr({0, 0, 0, 0}, port);
  if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    if (error) *error = Errno("UDP socket on 0.0.0.0:" + std::to_string(port));
    return Socket();
  }
  return s;
}

std::optional<Datagram> ReceiveDatagram(int fd) {
  // One receive area per thread, so a datagram costs its own size and not a cleared 64 KB.
  thread_local std::vector<uint8_t> area(kMaxDatagram);
  Datagram d;
  iovec iov{area.data(), area.size()};
  // CMSG_SPACE counts the header and its padding as well as the payload, and the buffer needs the
  // alignment of cmsghdr.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  do {
    n = ::recvmsg(fd, &msg, MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  // A real receive error ends here too, so nullopt does not prove that the queue was empty.
  if (n < 0) return std::nullopt;
  // An empty datagram has n == 0 and still gives a result, with no bytes.
  d.bytes.assign(area.begin(), area.begin() + n);
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
      in_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      // ipi_addr is the destination in the packet's header, in network byte order. Without this
      // control message the destination stays unset.
      d.destination = FromHostOrder(ntohl(info.ipi_addr.s_addr));
    }
  }
  return d;
}

bool SendDatagramFrom(int fd, const Ipv4& source, const Ipv4& dest, uint16_t port,
                      std::span<const uint8_t> bytes) {
  sockaddr_in to = SockAddr(dest, port);
  iovec iov{const_cast<uint8_t*>(bytes.data()), bytes.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr msg{};
  msg.msg_name = &to;
  msg.msg_namelen = sizeof to;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = IPPROTO_IP;
  c->cmsg_type = IP_PKTINFO;
  c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  in_pktinfo info{};
  // Sets the source for this one datagram, which lets a single socket speak for many devices. The
  // interface index stays 0, so routing picks the interface.
  info.ipi_spec_dst.s_addr = htonl(ToHostOrder(source));
  std::memcpy(CMSG_DATA(c), &info, sizeof info);
  ssize_t n;
  do {
    n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(bytes.size());
}

Socket StartConnect(const Ipv4& source, const Ipv4& dest, uint16_t port, std::string* error) {
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!s.valid()) {
    if (error) *error = Errno("TCP socket");
    return s;
  }
  const int one = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Port 0 lets the kernel choose a free port; only the address is fixed.
  const sockaddr_in from = SockAddr(source, 0);
  if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
    if (error) *error = Errno("bind to " + FormatIpv4(source));
    return Socket();
  }
  const sockaddr_in to = SockAddr(dest, port);
  // On a non-blocking socket EINPROGRESS is the normal course: the connection completes later, and
  // ConnectionEstablished then gives the outcome.
  if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
      errno != EINPROGRESS) {
    if (error) *error = Errno("connect to " + FormatIpv4(dest) + ":" + std::to_string(port));
    return Socket();
  }
  return s;
}

bool ConnectionEstablished(int fd) {
  int err = 0;
  socklen_t len = sizeof err;
  // Reading SO_ERROR also clears it, so ask once for each connection: a second call could report
  // success after a failure.
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
}

bool SendAll(int fd, std::span<const uint8_t> bytes) {
  // An answer fits the fresh connection's send buffer: it goes in one non-blocking call.
  ssize_t first;
  do {
    first = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (first < 0 && errno == EINTR);
  if (first == static_cast<ssize_t>(bytes.size())) return true;
  // After a partial send only the unsent tail remains. When the buffer was full from the start,
  // first is -1 and all the bytes are still to go.
  if (first > 0) bytes = bytes.subspan(static_cast<size_t>(first));
  if (first < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
  // The rest waits, at most one second.
  SetNonBlocking(fd, false);
  // The send timeout has an effect only on a blocking socket, hence the switch just before. The
  // socket stays blocking afterwards.
  timeval tv{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  ssize_t n;
  do {
    n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  // A timeout shows as an error or a short count, and both give false even though part of the
  // bytes may have gone out.
  return n == static_cast<ssize_t>(bytes.size());
}

Socket MakeWakeFd() {
  return Socket(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
}

// Adds 1 to the eventfd's counter, so several wakes before a drain merge into one. The result can
// be ignored: a write refused because the counter is full leaves the descriptor readable anyway.
void Wake(int fd) {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

// One read takes the whole counter back to 0, however many wakes came before. With nothing pending
// it returns at once, as the descriptor is non-blocking.
void DrainWake(int fd) {
  uint64_t value = 0;
  [[maybe_unused]] const ssize_t n = ::read(fd, &value, sizeof value);
}

bool RaiseDescriptorLimit() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return false;
  if (lim.rlim_cur == lim.rlim_max) return true;
  // A process may raise its soft limit as far as the hard limit without special rights.
  lim.rlim_cur = lim.rlim_max;
  return ::setrlimit(RLIMIT_NOFILE, &lim) == 0;
}

size_t DescriptorLimit() {
  rlimit lim{};
  // 0 means the limit could not be read; an unlimited setting becomes the largest size_t.
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 0;
  return lim.rlim_cur == RLIM_INFINITY ? SIZE_MAX : static_cast<size_t>(lim.rlim_cur);
}

}  // namespace lumetra::devsim
