// The serving threads: one for the shared UDP socket, one for every TCP listener and the
// request connections they accept. The TCP thread waits on an epoll set that holds the
// listeners for good, so a request costs the same with ten devices or ten thousand.
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <unordered_set>

#include "devsim/net.h"
#include "devsim/simulator_impl.h"

namespace lumetra::devsim {
namespace {

// The console closes its connection right after its one send; a connection that stays
// open longer is taken as it stands.
constexpr auto kRequestReadTimeout = std::chrono::seconds(1);
// The largest packet a request can make: the longest item behind the envelope, enciphered.
constexpr size_t kMaxRequestPacket = 65536 + 64;
// Tags of the epoll set's entries: a listener is its device index, a request connection its
// arrival number with the top bit set, the stop descriptor all ones.
constexpr uint64_t kConnectionTag = uint64_t{1} << 63;
constexpr uint64_t kStopTag = ~uint64_t{0};
constexpr int kEventsPerWait = 256;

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
    // A unicast datagram to an address no device holds (a network namespace may take a whole
    // range as its own) reaches nobody, as on a real network; broadcasts end in 255.
    if ((*destination)[3] != 255) return;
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

bool Simulator::Impl::PrepareTcp(std::string* error) {
  tcpEvents = Socket(::epoll_create1(EPOLL_CLOEXEC));
  bool ok = tcpEvents.valid() && WatchTcp(stopFd.fd(), kStopTag);
  for (size_t d = 0; ok && d < listeners.size(); ++d) ok = WatchTcp(listeners[d].fd(), d);
  if (!ok && error)
    *error = std::string("the TCP listeners could not be watched: ") + std::strerror(errno);
  return ok;
}

bool Simulator::Impl::WatchTcp(int fd, uint64_t tag) {
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.u64 = tag;
  return ::epoll_ctl(tcpEvents.fd(), EPOLL_CTL_ADD, fd, &e) == 0;
}

void Simulator::Impl::ServeTcp() {
  // Open request connections by arrival number: requests are carried out in the arrival
  // order of their connections.
  std::map<uint64_t, RequestConnection> connections;
  uint64_t arrivals = 0;
  std::vector<epoll_event> events(kEventsPerWait);
  std::unordered_set<uint64_t> readable;
  std::vector<size_t> accepting;
  auto finish = [this](RequestConnection& c) {
    if (c.bytes.empty()) return;
    std::vector<uint8_t> plaintext;
    if (const auto request = Open(c.bytes, "TCP", &plaintext)) {
      Take(c.device, true, true, *request, plaintext);
    }
  };

  while (!stopping) {
    int timeout = -1;
    const auto now = Clock::now();
    for (const auto& [id, c] : connections) {
      const int ms = MillisecondsUntil(c.deadline, now);
      timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
    const int n = ::epoll_wait(tcpEvents.fd(), events.data(), kEventsPerWait, timeout);
    if (n < 0) continue;
    if (stopping) break;
    readable.clear();
    accepting.clear();
    for (int i = 0; i < n; ++i) {
      const uint64_t tag = events[static_cast<size_t>(i)].data.u64;
      if (tag == kStopTag) continue;
      if ((tag & kConnectionTag) != 0) {
        readable.insert(tag & ~kConnectionTag);
      } else {
        accepting.push_back(static_cast<size_t>(tag));
      }
    }

    const auto later = Clock::now();
    for (auto it = connections.begin(); it != connections.end();) {
      RequestConnection& c = it->second;
      ReadResult r = ReadResult::kMore;
      if (readable.count(it->first) != 0) r = ReadAvailable(c);
      if (r == ReadResult::kMore && c.deadline <= later) r = ReadResult::kEnd;
      if (r == ReadResult::kMore) {
        ++it;
        continue;
      }
      if (r == ReadResult::kEnd) {
        finish(c);
      } else {
        Log("TCP request connection to device " + std::to_string(c.device) + " failed or too long");
      }
      it = connections.erase(it);  // closing the socket takes it out of the epoll set
    }

    // A connection whose request is already whole (the console sends and closes at once) is
    // carried out at its accept when no earlier one is still open; the others are read as
    // their bytes arrive.
    for (const size_t d : accepting) {
      for (;;) {
        Socket conn(::accept4(listeners[d].fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!conn.valid()) break;
        RequestConnection c{std::move(conn), d, {}, later + kRequestReadTimeout};
        if (connections.empty()) {
          const ReadResult r = ReadAvailable(c);
          if (r == ReadResult::kEnd) {
            finish(c);
            continue;
          }
          if (r == ReadResult::kFailed) {
            Log("TCP request connection to device " + std::to_string(d) + " failed or too long");
            continue;
          }
        }
        const uint64_t id = arrivals++;
        if (!WatchTcp(c.socket.fd(), id | kConnectionTag)) {
          Log("TCP request connection to device " + std::to_string(d) + " could not be watched");
          continue;
        }
        connections.emplace(id, std::move(c));
      }
    }
  }
}

}  // namespace lumetra::devsim
