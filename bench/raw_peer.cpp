/*
 * Plays both ends of a request and its reply over loopback. A background thread running Serve acts
 * as the device, while RoundTrip, on the caller's thread, sends a request and waits for the answer
 * on a separate console socket. Over TCP the reply therefore comes on a second connection, opened
 * by the device side. The destructor ends the thread through a pipe.
 */
#include "bench/raw_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "link/sockaddr.h"

namespace lumetra::bench {
namespace {

Socket Bind(int type, const Ipv4& ip, uint16_t port) {
  Socket s(::socket(AF_INET, type, 0));
  const int one = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  ::setsockopt(s.fd(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  sockaddr_in a = SockAddr(ip, port);
  ::bind(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  // Port 0 is for outgoing sockets, where the bind only fixes the source address; they must not
  // listen.
  if (type == SOCK_STREAM && port != 0) ::listen(s.fd(), 4);
  return s;
}

const Ipv4 kConsole = {127, 0, 0, 1};

}  // namespace

RawPeer::RawPeer(bool tcp, const Ipv4& deviceIp, size_t replyBytes)
    : tcp_(tcp), deviceIp_(deviceIp), replyBytes_(replyBytes) {
  const int type = tcp ? SOCK_STREAM : SOCK_DGRAM;
  deviceSocket_ = Bind(type, tcp ? deviceIp : Ipv4{0, 0, 0, 0}, kRawDevicePort);
  consoleSocket_ = Bind(type, {0, 0, 0, 0}, kRawConsolePort);
  int fds[2];
  if (::pipe(fds) == 0) {
    stopRead_ = Socket(fds[0]);
    stopWrite_ = Socket(fds[1]);
  }
  // Started last, because Serve uses the sockets and the pipe at once.
  thread_ = std::thread([this] { Serve(); });
}

RawPeer::~RawPeer() {
  // This byte wakes the poll in Serve, which has no timeout; without it the join would never
  // return.
  const char c = 0;
  (void)!::write(stopWrite_.fd(), &c, 1);
  thread_.join();
}

void RawPeer::Serve() {
  std::vector<uint8_t> buffer(20000);
  const std::vector<uint8_t> reply(replyBytes_, 0x5A);
  const sockaddr_in console = SockAddr(kConsole, kRawConsolePort);
  for (;;) {
    pollfd p[2] = {{deviceSocket_.fd(), POLLIN, 0}, {stopRead_.fd(), POLLIN, 0}};
    if (::poll(p, 2, -1) < 0 || p[1].revents) return;
    if (tcp_) {
      Socket conn(::accept(deviceSocket_.fd(), nullptr, nullptr));
      // The request ends when the console closes its connection, so its length needs no header and
      // may exceed the buffer.
      while (::recv(conn.fd(), buffer.data(), buffer.size(), 0) > 0) {
      }
      Socket back = Bind(SOCK_STREAM, deviceIp_, 0);
      if (::connect(back.fd(), reinterpret_cast<const sockaddr*>(&console), sizeof console) == 0) {
        ::send(back.fd(), reply.data(), reply.size(), MSG_NOSIGNAL);
      }
    } else {
      ::recv(deviceSocket_.fd(), buffer.data(), buffer.size(), 0);
      Socket back = Bind(SOCK_DGRAM, deviceIp_, 0);
      ::sendto(back.fd(), reply.data(), reply.size(), 0,
               reinterpret_cast<const sockaddr*>(&console), sizeof console);
    }
  }
}

bool RawPeer::RoundTrip(size_t requestBytes) {
  const std::vector<uint8_t> request(requestBytes, 0xA5);
  std::vector<uint8_t> buffer(1500);
  {
    // The inner block closes this socket before the wait below: over TCP the device replies only
    // after it sees the end of the stream.
    Socket s(::socket(AF_INET, tcp_ ? SOCK_STREAM : SOCK_DGRAM, 0));
    const int one = 1;
    ::setsockopt(s.fd(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    // UDP goes to the loopback broadcast address, which is why SO_BROADCAST is set before the
    // connect.
    const sockaddr_in dest = SockAddr(tcp_ ? deviceIp_ : Ipv4{127, 255, 255, 255}, kRawDevicePort);
    if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&dest), sizeof dest) != 0) return false;
    if (tcp_) {
      pollfd w{s.fd(), POLLOUT, 0};
      ::poll(&w, 1, 1000);
    }
    ::send(s.fd(), request.data(), request.size(), MSG_NOSIGNAL);
  }
  pollfd r{consoleSocket_.fd(), POLLIN, 0};
  // A reply that takes longer than a second counts as a failure.
  if (::poll(&r, 1, 1000) != 1) return false;
  if (tcp_) {
    Socket conn(::accept(consoleSocket_.fd(), nullptr, nullptr));
    return ::recv(conn.fd(), buffer.data(), buffer.size(), 0) > 0;
  }
  return ::recv(consoleSocket_.fd(), buffer.data(), buffer.size(), 0) > 0;
}

}  // namespace lumetra::bench
