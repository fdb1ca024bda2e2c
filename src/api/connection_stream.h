// One client connection's bytes for the HTTP server: a non-blocking socket, under TLS when the
// server has a TLS context. Every wait ends at a deadline the connection loop sets, and a
// request may take only so many bytes, so a client that sends slowly or without end holds a
// worker for a few seconds at most.
#pragma once

#include <httplib.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace lumetra::api {

class ConnectionStream final : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;

  // `fd` stays the caller's to close. `stopping` tells that the server is stopping: every wait
  // ends early then.
  ConnectionStream(int fd, SSL_CTX* tls, std::function<bool()> stopping);
  ~ConnectionStream() override;
  ConnectionStream(const ConnectionStream&) = delete;
  ConnectionStream& operator=(const ConnectionStream&) = delete;

  // The TLS handshake, finished by `deadline`; true at once without TLS.
  bool Handshake(Clock::time_point deadline);
  // Waits until the next request's first byte is here; false at the deadline, at the end of
  // the stream, on an error or when the server stops.
  bool AwaitRequest(Clock::time_point deadline);
  // The next request must arrive whole by `deadline` in at most `maxBytes`; its answer must
  // be written within `writeTime` of its first byte.
  void BeginRequest(Clock::time_point deadline, size_t maxBytes, Clock::duration writeTime);
  // The current request may take `bytes` more and `time` longer (a large body its route takes).
  void ExtendRequest(size_t bytes, Clock::duration time);
  // A read of the current request ran into its deadline or its byte limit.
  bool timedOut() const { return timedOut_; }
  bool overLimit() const { return overLimit_; }
  // Ends the sending side (TLS close_notify, then a half-close) and reads what the client
  // still sends until it closes or `deadline`, so that closing does not reset the connection
  // under an answer the client has not read yet.
  void Linger(Clock::time_point deadline);
  // From now on the answer is a stream without end: each write, not the whole answer, must
  // be done within the write time.
  void StreamWrites() { streaming_ = true; }
  // The client has closed or reset the connection (looked at without waiting).
  bool PeerClosed() const;

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return fd_; }

 private:
  struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
  };
  // Waits for `events` on the socket until `deadline`; false on time-out or stop.
  bool WaitFor(short events, Clock::time_point deadline) const;
  // Reads what is there into the buffer, waiting until `deadline`: > 0 bytes, 0 at the end of
  // the stream, -1 on an error or time-out.
  ssize_t Fill(Clock::time_point deadline);
  // What SSL_get_error says for `result` as a wait: POLLIN, POLLOUT, or 0 for a failure.
  short TlsWait(int result) const;

  int fd_;
  std::unique_ptr<SSL, SslFree> ssl_;
  std::function<bool()> stopping_;
  std::array<char, 4096> buffer_{};
  size_t begin_ = 0;
  size_t end_ = 0;
  Clock::time_point readDeadline_ = Clock::time_point::max();
  size_t bytesLeft_ = static_cast<size_t>(-1);
  Clock::duration writeTime_ = std::chrono::seconds(10);
  std::optional<Clock::time_point> writeDeadline_;
  bool timedOut_ = false;
  bool overLimit_ = false;
  bool streaming_ = false;
};

}  // namespace lumetra::api
