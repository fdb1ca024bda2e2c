/*
 * Moves one client's bytes over a non-blocking socket, either directly or through OpenSSL, and
 * turns each would-block result into a poll with a deadline. Reads and writes try the call first
 * and go to WaitFor only when the call cannot proceed. Received bytes pass through buffer_, whose
 * unread part runs from begin_ to end_ and survives from one request to the next. Under TLS,
 * Handshake must succeed before any reading; BeginRequest then renews the deadlines, the byte
 * allowance and the failure flags for each request.
 */
#include "api/connection_stream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace lumetra::api {
namespace {

// Waits are cut into slices this long, so a stopping server is noticed.
constexpr auto kWaitSlice = std::chrono::milliseconds(100);
// Linger tests this before each read, so the last read may go past it by up to 4095 bytes.
constexpr size_t kMaxLingerBytes = 64 * 1024;

// For a family other than IPv4 and IPv6, `ip` becomes empty and `port` keeps its value.
void Address(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

}  // namespace

ConnectionStream::ConnectionStream(int fd, SSL_CTX* tls, std::function<bool()> stopping)
    : fd_(fd), stopping_(std::move(stopping)) {
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  if (tls != nullptr) {
    ssl_.reset(SSL_new(tls));
    if (ssl_) {
      SSL_set_fd(ssl_.get(), fd_);
      // Partial writes let SSL_write return once some of the data is out, as send does; the other
      // mode lets a retry pass the same bytes from a different address.
      SSL_set_mode(ssl_.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    }
  }
}

ConnectionStream::~ConnectionStream() = default;

// With 250 ms left and nothing arriving, this polls for 100, 100 and 50 ms, asking stopping_
// before each slice. A deadline already past gives false without a look at the socket.
bool ConnectionStream::WaitFor(short events, Clock::time_point deadline) const {
  for (;;) {
    if (stopping_ && stopping_()) return false;
    const auto now = Clock::now();
    if (now >= deadline) return false;
    const auto slice = std::min<Clock::duration>(deadline - now, kWaitSlice);
    pollfd p{fd_, events, 0};
    // Rounded up, since a remainder under a millisecond would otherwise become a poll of 0 ms and
    // spin until the deadline.
    const int ready = ::poll(
        &p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
    if (ready > 0) return true;  // also on an error or hang-up: the next call reports it
    if (ready < 0 && errno != EINTR) return false;
  }
}

// Must directly follow the failed call, because SSL_get_error also looks at the thread's error
// queue. That is why the queue is cleared before each TLS operation: a leftover error would make a
// mere wait look like a failure.
short ConnectionStream::TlsWait(int result) const {
  switch (SSL_get_error(ssl_.get(), result)) {
    case SSL_ERROR_WANT_READ:
      return POLLIN;
    case SSL_ERROR_WANT_WRITE:
      return POLLOUT;
    default:
      return 0;
  }
}

bool ConnectionStream::Handshake(Clock::time_point deadline) {
  if (!ssl_) return true;
  for (;;) {
    ERR_clear_error();
    const int result = SSL_accept(ssl_.get());
    if (result == 1) return true;
    const short wait = TlsWait(result);
    if (wait == 0 || !WaitFor(wait, deadline)) return false;
  }
}

// Overwrites the buffer, so callers come here only when begin_ equals end_. Reading precedes
// waiting because OpenSSL may hold decrypted bytes that poll cannot see.
ssize_t ConnectionStream::Fill(Clock::time_point deadline) {
  begin_ = end_ = 0;
  for (;;) {
    if (ssl_) {
      ERR_clear_error();
      const int n = SSL_read(ssl_.get(), buffer_.data(), static_cast<int>(buffer_.size()));
      if (n > 0) {
        end_ = static_cast<size_t>(n);
        return n;
      }
      if (SSL_get_error(ssl_.get(), n) == SSL_ERROR_ZERO_RETURN) return 0;
      // A TLS read can need the socket to be writable, so the wait follows what OpenSSL asks for
      // and is not fixed to POLLIN.
      const short wait = TlsWait(n);
      if (wait == 0) return -1;
      if (!WaitFor(wait, deadline)) return -1;
      continue;
    }
    const ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
    if (n >= 0) {
      end_ = static_cast<size_t>(n);
      return n;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    if (!WaitFor(POLLIN, deadline)) return -1;
  }
}

bool ConnectionStream::AwaitRequest(Clock::time_point deadline) {
  return begin_ < end_ || Fill(deadline) > 0;
}

void ConnectionStream::BeginRequest(Clock::time_point deadline, size_t maxBytes,
                                    Clock::duration writeTime) {
  readDeadline_ = deadline;
  bytesLeft_ = maxBytes;
  writeTime_ = writeTime;
  writeDeadline_.reset();
  timedOut_ = overLimit_ = false;
}

void ConnectionStream::ExtendRequest(size_t bytes, Clock::duration time) {
  // Stops at the largest size_t; a plain sum could wrap round to a tiny allowance.
  bytesLeft_ += std::min(bytes, static_cast<size_t>(-1) - bytesLeft_);
  readDeadline_ += time;
}

bool ConnectionStream::is_readable() const {
  return begin_ < end_ || (ssl_ && SSL_pending(ssl_.get()) > 0) || WaitFor(POLLIN, readDeadline_);
}

bool ConnectionStream::is_writable() const {
  if (streaming_) return WaitFor(POLLOUT, Clock::now() + writeTime_);
  return WaitFor(POLLOUT, writeDeadline_.value_or(Clock::now() + writeTime_));
}

bool ConnectionStream::PeerClosed() const {
  pollfd p{fd_, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// A request of exactly the allowed size is still read whole: with 100 bytes allowed, the read
// after the hundredth sets overLimit_. Either flag then fails further reads until BeginRequest.
ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (timedOut_ || overLimit_) return -1;
  if (bytesLeft_ == 0) {
    overLimit_ = true;
    return -1;
  }
  if (begin_ == end_) {
    const ssize_t n = Fill(readDeadline_);
    if (n <= 0) {
      // Fill returns -1 for errors, a stop and a time-out alike; the clock tells the time-out
      // apart.
      timedOut_ = n < 0 && Clock::now() >= readDeadline_;
      return n;
    }
  }
  const size_t count = std::min({size, end_ - begin_, bytesLeft_});
  std::memcpy(ptr, buffer_.data() + begin_, count);
  begin_ += count;
  bytesLeft_ -= count;
  return static_cast<ssize_t>(count);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  // The first write fixes one deadline for the whole answer, so a slow reader cannot renew it with
  // each piece; a stream gets a new one per write.
  if (!writeDeadline_ || streaming_) writeDeadline_ = Clock::now() + writeTime_;
  const int chunk = static_cast<int>(std::min<size_t>(size, INT_MAX));
  for (;;) {
    if (ssl_) {
      ERR_clear_error();
      const int n = SSL_write(ssl_.get(), ptr, chunk);
      if (n > 0) return n;
      const short wait = TlsWait(n);
      if (wait == 0 || !WaitFor(wait, *writeDeadline_)) return -1;
      continue;
    }
    const ssize_t n = ::send(fd_, ptr, static_cast<size_t>(chunk), MSG_NOSIGNAL);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitFor(POLLOUT, *writeDeadline_)) {
      return -1;
    }
  }
}

void ConnectionStream::Linger(Clock::time_point deadline) {
  if (ssl_) {
    ERR_clear_error();
    SSL_shutdown(ssl_.get());  // close_notify; the client's answer to it is not awaited
  }
  ::shutdown(fd_, SHUT_WR);
  size_t drained = 0;
  std::array<char, 4096> sink{};
  while (drained < kMaxLingerBytes && WaitFor(POLLIN, deadline)) {
    // Read straight from the socket even under TLS, since the bytes are thrown away.
    const ssize_t n = ::recv(fd_, sink.data(), sink.size(), 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
    if (n > 0) drained += static_cast<size_t>(n);
  }
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    Address(address, ip, port);
  }
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    Address(address, ip, port);
  }
}

}  // namespace lumetra::api
