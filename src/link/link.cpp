#include "link/link.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "link/log.h"
#include "link/reply_timing.h"
#include "link/socket.h"

namespace lumetra {
namespace {

// Receive buffer of the UDP reply socket: large enough for the burst of answers that a
// scan of a few thousand devices brings at once.
constexpr int kUdpReceiveBuffer = 8 * 1024 * 1024;

struct LinkState {
  std::atomic<uint32_t> localIp{0};
  std::atomic<uint32_t> broadcastIp{0};
  std::atomic<uint32_t> subnetMask{0};
  Socket tcp;
  Socket udp;
  std::atomic<int> tcpFd{-1};
  std::atomic<int> udpFd{-1};
  // The error of the last attempt to bind each reply port, 0 when it is this process's own.
  std::atomic<int> tcpBindError{0};
  std::atomic<int> udpBindError{0};
  bool lockAnnounced = false;
};

LinkState& State() {
  static LinkState state;
  return state;
}

// Opens one reply socket; `bindError` receives the error that kept it from its port (0: bound).
Socket OpenReplySocket(bool tcp, int& bindError) {
  bindError = 0;
  Socket s(::socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0));
  if (!s.valid()) {
    bindError = errno;
    LogLine("Could not create socket : %d", errno);
    return s;
  }
  const int one = 1;
  if (tcp) {
    // A restart must not wait for the old connections' TIME_WAIT. Two listeners can never
    // share a TCP port, so this gives nothing away.
    ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  } else {
    // No address reuse here: a second program could then bind the same UDP port and would be
    // handed every answer. Without it the port is this process's alone, or the bind fails.
    // Raise the limit as far as the process may (root may exceed rmem_max).
    if (::setsockopt(s.fd(), SOL_SOCKET, SO_RCVBUFFORCE, &kUdpReceiveBuffer,
                     sizeof kUdpReceiveBuffer) != 0) {
      ::setsockopt(s.fd(), SOL_SOCKET, SO_RCVBUF, &kUdpReceiveBuffer, sizeof kUdpReceiveBuffer);
    }
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(tcp ? kConsoleTcpPort : kConsoleUdpPort);
  if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    bindError = errno;
    LogLine(tcp ? "TCP Socket Bind failed with error code : %d"
                : "UDP Socket Bind failed with error code : %d",
            errno);
  } else {
    LogLine(tcp ? "TCP Socket Bind done\n" : "UDP Socket Bind done\n");
  }
  if (tcp) {
    if (::listen(s.fd(), kTcpListenBacklog) != 0 && bindError == 0) bindError = errno;
    LogLine("Waiting for TCP incoming connections...\n");
  } else {
    LogLine("Waiting for UDP incoming connections...\n");
  }
  return s;
}

void OpenSocketsAndLock() {
  LinkState& st = State();
  int tcpError = 0;
  int udpError = 0;
  st.tcp = OpenReplySocket(true, tcpError);
  st.tcpFd = st.tcp.fd();
  st.tcpBindError = tcpError;
  st.udp = OpenReplySocket(false, udpError);
  st.udpFd = st.udp.fd();
  st.udpBindError = udpError;
  (void)DataIo();  // the lock exists from process start; kept across restarts
  LogLine("DataIoMutex Init is Done\n");
}

void BeginStartup() {
  LogLine("\nInitialising Winsock...");
  LogLine("Initialised.\n");
}

}  // namespace

std::mutex& DataIo() {
  static std::mutex dataIo;
  return dataIo;
}

void IptvLinkStartup(const Ipv4& localAddress) {
  BeginStartup();
  State().localIp = ToHostOrder(localAddress);
  LogLine("pTargetIp IP:%d.%d.%d.%d \n", localAddress[0], localAddress[1], localAddress[2],
          localAddress[3]);
  OpenSocketsAndLock();
}

void IptvLinkStartupByHostName() {
  BeginStartup();
  char host[255] = {};
  ::gethostname(host, sizeof host - 1);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) {
    // No address for our own name: requests then carry 0.0.0.0 as the console address.
    State().localIp = 0;
    LogLine("host name \"%s\" could not be resolved; local IP stays 0.0.0.0\n", host);
  } else {
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    auto first = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const Ipv4 ip = FromHostOrder(ntohl(first->sin_addr.s_addr));
    State().localIp = ToHostOrder(ip);
    LogLine("IP:%d.%d.%d.%d \n", ip[0], ip[1], ip[2], ip[3]);
    const char* canon = found->ai_canonname ? found->ai_canonname : host;
    int index = 0;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next, ++index) {
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, text,
                  sizeof text);
      LogLine("name:%s, type:%d, Address %d : %s\n", canon, a->ai_family, index, text);
    }
  }
  OpenSocketsAndLock();
}

void IptvLinkShutdown() {
  std::lock_guard lock(DataIo());
  LinkState& st = State();
  st.tcpFd = -1;
  st.udpFd = -1;
  if (st.tcp.valid()) st.tcp.Reset();
  if (st.udp.valid()) st.udp.Reset();
}

void IptvSetBroadcastIp(const Ipv4& address) {
  State().broadcastIp = ToHostOrder(address);
  LogLine("Broadcast IP:%d.%d.%d.%d \n", address[0], address[1], address[2], address[3]);
}

void IptvSetSubnetMask(const Ipv4& mask) {
  State().subnetMask = ToHostOrder(mask);
}

void IptvGetLocalIp(Ipv4& out) {
  std::lock_guard lock(DataIo());
  out = FromHostOrder(State().localIp);
}

void IptvGetSubnetMask(Ipv4& out) {
  std::lock_guard lock(DataIo());
  out = FromHostOrder(State().subnetMask);
}

Ipv4 LinkLocalIp() {
  return FromHostOrder(State().localIp);
}
Ipv4 LinkBroadcastIp() {
  return FromHostOrder(State().broadcastIp);
}
Ipv4 LinkSubnetMask() {
  return FromHostOrder(State().subnetMask);
}
bool OutsideLinkSubnet(const Ipv4& address) {
  const uint32_t mask = State().subnetMask;
  return (ToHostOrder(address) & mask) != (State().localIp & mask);
}
int LinkTcpReplySocket() {
  return State().tcpFd;
}
int LinkUdpReplySocket() {
  return State().udpFd;
}
std::string ReplyPortError(bool tcp, int error) {
  const uint16_t port = tcp ? kConsoleTcpPort : kConsoleUdpPort;
  return "reply port " + std::to_string(port) + (tcp ? " (TCP)" : " (UDP)") +
         " is not available: " + std::strerror(error) +
         (error == EADDRINUSE ? " (another program uses it)" : "");
}

bool IsLocalAddress(const Ipv4& address) {
  if (address == Ipv4{}) return false;  // no address: devices could not answer to it
  Socket s(::socket(AF_INET, SOCK_DGRAM, 0));
  if (!s.valid()) return true;  // cannot tell; say nothing
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(ToHostOrder(address));
  addr.sin_port = 0;
  // The kernel knows its own addresses: a bind to any other fails with EADDRNOTAVAIL.
  return ::bind(s.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ||
         errno != EADDRNOTAVAIL;
}

std::string LinkReplyPortProblem() {
  if (const int e = State().tcpBindError; e != 0) return ReplyPortError(true, e);
  if (const int e = State().udpBindError; e != 0) return ReplyPortError(false, e);
  return {};
}

bool LinkIsOpen() {
  return State().tcpFd >= 0 || State().udpFd >= 0;
}

void ResetLinkStateForTests() {
  IptvLinkShutdown();
  LinkState& st = State();
  st.localIp = 0;
  st.tcpBindError = 0;
  st.udpBindError = 0;
  st.broadcastIp = 0;
  st.subnetMask = 0;
  SetReplyTiming({});
}

void PauseMs(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace lumetra
