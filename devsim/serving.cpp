// The serving threads: one for the shared UDP socket, one for every TCP listener and the
// request connections they accept.
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "devsim/net.h"
#include "devsim/simulator_impl.h"

namespace lumetra::devsim {
namespace {

// The console closes its connection right after its one send; a connection that stays
// open longer is taken as it stands.
constexpr auto kRequestReadTimeout = std::chrono::seconds(1);
// The largest packet a request can make: the longest item behind the envelope, enciphered.
constexpr size_t kMaxRequestPacket = 65536 + 64;

struct RequestConnection {
  Socket socket;
  size_t device = 0;
  std::vector<uint8_t> bytes;
  Clock::time_point deadline{};
};

int MillisecondsUntil(Clock::time_point t, Clock::time_point now) {
  if (t <= now) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(t - now).count());
}

enum class ReadResult { kMore, kEnd, kFailed };

ReadResult ReadAvailable(RequestConnection& c) {
  uint8_t buffer[16384];
  for (;;) {
    const ssize_t n = ::recv(c.socket.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) return ReadResult::kEnd;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? ReadResult::kMore : ReadResult::kFailed;
    }
    c.bytes.insert(c.bytes.end(), buffer, buffer + n);
    if (c.bytes.size() > kMaxRequestPacket) return ReadResult::kFailed;
  }
}

}  // namespace

void Simulator::Impl::HandleDatagram(const std::vector<uint8_t>& bytes,
                                     const std::optional<Ipv4>& destination) {
  std::vector<uint8_t> plaintext;
  const auto request = Open(bytes, "UDP", &plaintext);
  if (!request) return;
  // A datagram sent to one device's address is for that device alone; a broadcast reaches
  // every device, and each decides whether it is meant.
  if (destination) {
    const auto it = byAddress.find(ToHostOrder(*destination));
    if (it != byAddress.end()) {
      Take(it->second, false, true, *request, plaintext);
      return;
    }
  }
  for (size_t i = 0; i < devices.size(); ++i) Take(i, false, false, *request, plaintext);
}

void Simulator::Impl::ServeUdp() {
  pollfd fds[2] = {{stopFd.fd(), POLLIN, 0}, {udp.fd(), POLLIN, 0}};
  while (!stopping) {
    if (::poll(fds, 2, -1) < 0) continue;
    if (stopping) break;
    if (fds[1].revents == 0) continue;
    while (auto datagram = ReceiveDatagram(udp.fd())) {
      HandleDatagram(datagram->bytes, datagram->destination);
    }
  }
}

void Simulator::Impl::ServeTcp() {
  std::vector<RequestConnection> connections;
  std::vector<pollfd> fds;
  auto finish = [this](RequestConnection& c) {
    if (c.bytes.empty()) return;
    std::vector<uint8_t> plaintext;
    if (const auto request = Open(c.bytes, "TCP", &plaintext)) {
      Take(c.device, true, true, *request, plaintext);
    }
  };

  while (!stopping) {
    fds.clear();
    fds.push_back(pollfd{stopFd.fd(), POLLIN, 0});
    for (const Socket& l : listeners) fds.push_back(pollfd{l.fd(), POLLIN, 0});
    int timeout = -1;
    const auto now = Clock::now();
    for (const RequestConnection& c : connections) {
      fds.push_back(pollfd{c.socket.fd(), POLLIN, 0});
      const int ms = MillisecondsUntil(c.deadline, now);
      timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0) continue;
    if (stopping) break;

    // Requests whose connection ended (or timed out) are carried out in arrival order of
    // their connections.
    const size_t firstConnection = 1 + listeners.size();
    const auto later = Clock::now();
    std::vector<RequestConnection> open;
    for (size_t i = 0; i < connections.size(); ++i) {
      RequestConnection& c = connections[i];
      const short revents = fds[firstConnection + i].revents;
      ReadResult r = ReadResult::kMore;
      if (revents != 0) r = ReadAvailable(c);
      if (r == ReadResult::kMore && c.deadline <= later) r = ReadResult::kEnd;
      if (r == ReadResult::kEnd) {
        finish(c);
      } else if (r == ReadResult::kFailed) {
        Log("TCP request connection to device " + std::to_string(c.device) + " failed or too long");
      } else {
        open.push_back(std::move(c));
      }
    }
    connections = std::move(open);

    for (size_t d = 0; d < listeners.size(); ++d) {
      if (fds[1 + d].revents == 0) continue;
      for (;;) {
        Socket conn(::accept4(listeners[d].fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!conn.valid()) break;
        connections.push_back(
            RequestConnection{std::move(conn), d, {}, later + kRequestReadTimeout});
      }
    }
  }
}

}  // namespace lumetra::devsim
