/*
 * Plays the device side of the link on one background thread, which polls a TCP listener and a UDP
 * socket in turn. Both handlers collect one encrypted packet and pass it to a shared step that
 * decrypts it, records its identifier and builds the encrypted answer. The answer goes to the
 * address and port written inside the request, not to the peer the socket reports. The mutex
 * guards only the reply value and the recorded identifiers, which the test thread also touches.
 */
#include "fake_device.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>

#include "link/cipher.h"
#include "link/link.h"
#include "protocol/codec.h"

namespace lumetra::testing {
namespace {

// Bytes ahead of the item: 8 of "IPTV_CMD", 4 of sender address and 2 of sender port, so the item
// starts at offset 14.
constexpr size_t kEnvelope = 14;

sockaddr_in Addr(const Ipv4& ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(ToHostOrder(ip));
  return a;
}

// Yields an empty Socket when bind or listen fails, which Listening() then reports instead of an
// exception.
Socket Bound(int type, const Ipv4& ip, uint16_t port) {
  Socket s(::socket(AF_INET, type, 0));
  const int one = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  const sockaddr_in a = Addr(ip, port);
  if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return Socket();
  if (type == SOCK_STREAM && ::listen(s.fd(), 4) != 0) return Socket();
  return s;
}

// Also true on hangup or error, since poll counts those too; the following recv then returns 0 or
// less and ends the read loop.
bool Readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) > 0;
}

}  // namespace

FakeDevice::FakeDevice(const Ipv4& address)
    : address_(address),
      tcp_(Bound(SOCK_STREAM, address, kDeviceTcpPort)),
      udp_(Bound(SOCK_DGRAM, Ipv4{0, 0, 0, 0}, kDeviceUdpPort)) {
  // Starts last, once both sockets are in place; with either one missing no thread runs.
  if (Listening()) thread_ = std::thread([this] { Serve(); });
}

FakeDevice::~FakeDevice() {
  stop_ = true;
  // Joins before the members go away, because Serve() still uses the sockets and the mutex.
  if (thread_.joinable()) thread_.join();
}

void FakeDevice::SetReplyValue(std::vector<uint8_t> value) {
  std::lock_guard lock(mutex_);
  replyValue_ = std::move(value);
}

std::vector<int32_t> FakeDevice::RequestIds() const {
  std::lock_guard lock(mutex_);
  return requestIds_;
}

void FakeDevice::Serve() {
  while (!stop_) {
    pollfd p[2] = {{tcp_.fd(), POLLIN, 0}, {udp_.fd(), POLLIN, 0}};
    // The 50 ms timeout bounds how long an idle loop takes to notice stop_.
    if (::poll(p, 2, 50) <= 0) continue;
    if (p[0].revents & POLLIN) HandleTcp();
    if (p[1].revents & POLLIN) HandleUdp();
  }
}

std::vector<uint8_t> FakeDevice::Answer(const std::vector<uint8_t>& packet, bool tcp,
                                        Ipv4& consoleIp, uint16_t& consolePort) {
  if (packet.empty() || packet.size() % 16 != 0) return {};
  std::vector<uint8_t> plain(packet.size());
  if (!AesDecryptBlocks(packet, plain.data())) return {};
  // The 7 extra bytes make 21 the shortest plaintext accepted, so the reads at offsets 8, 12, 14
  // and 15 stay in range.
  if (plain.size() < kEnvelope + 7 || plain[kEnvelope] != kItemStart) return {};
  std::memcpy(consoleIp.data(), &plain[8], 4);
  consolePort = ReadU16(&plain[12]);
  const int32_t id = ReadU16(&plain[kEnvelope + 1]);

  CommandSet reply;
  reply.commandId = id + 1;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the reply leaves, so a caller that has its answer already finds the
    // identifier in RequestIds().
    requestIds_.push_back(id);
    reply.value = replyValue_;
  }
  reply.valueLength = static_cast<int32_t>(reply.value.size());
  CommandStream item;
  if (EncodeCommandSet(reply, item) != 0) return {};

  std::vector<uint8_t> out(kEnvelope, 0);
  std::memcpy(out.data(), "IPTV_CMD", 8);
  std::memcpy(&out[8], address_.data(), 4);
  WriteU16(&out[12], tcp ? kDeviceTcpPort : kDeviceUdpPort);
  out.insert(out.end(), item.data.begin(), item.data.end());
  std::vector<uint8_t> cipher;
  if (!AesEncrypt(out, cipher)) return {};
  return cipher;
}

void FakeDevice::HandleTcp() {
  Socket conn(::accept(tcp_.fd(), nullptr, nullptr));
  if (!conn.valid()) return;
  std::vector<uint8_t> packet;
  uint8_t buf[4096];
  // A request has no length to go by here: it ends when the peer closes or stays silent for one
  // second.
  while (Readable(conn.fd(), 1000)) {
    const ssize_t n = ::recv(conn.fd(), buf, sizeof buf, 0);
    if (n <= 0) break;
    packet.insert(packet.end(), buf, buf + n);
  }
  Ipv4 consoleIp{};
  uint16_t consolePort = 0;
  const std::vector<uint8_t> reply = Answer(packet, true, consoleIp, consolePort);
  if (reply.empty()) return;
  // The reply connection comes from the device's own address.
  Socket out(::socket(AF_INET, SOCK_STREAM, 0));
  // Port 0 lets the system pick the source port; only the address matters.
  const sockaddr_in from = Addr(address_, 0);
  const sockaddr_in to = Addr(consoleIp, consolePort);
  if (::bind(out.fd(), reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) return;
  if (::connect(out.fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) return;
  ::send(out.fd(), reply.data(), reply.size(), MSG_NOSIGNAL);
}

void FakeDevice::HandleUdp() {
  uint8_t buf[9000];
  const ssize_t n = ::recv(udp_.fd(), buf, sizeof buf, 0);
  if (n <= 0) return;
  Ipv4 consoleIp{};
  uint16_t consolePort = 0;
  const std::vector<uint8_t> reply =
      Answer(std::vector<uint8_t>(buf, buf + n), false, consoleIp, consolePort);
  if (reply.empty()) return;
  const sockaddr_in to = Addr(consoleIp, consolePort);
  ::sendto(udp_.fd(), reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&to),
           sizeof to);
}

}  // namespace lumetra::testing
