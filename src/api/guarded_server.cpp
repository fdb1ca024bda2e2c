/*
 * Serves one accepted connection from its TLS handshake to its close, with a time limit on each
 * phase, and lets request handlers reach the connection they run on. ServeConnection loops over
 * the requests and hands each to the library through `process`. Meanwhile a thread_local pointer
 * names the connection, so the free functions at the end can act on its stream without being
 * passed it. On a thread that serves no connection the pointer is null, and those functions touch
 * no stream and report false.
 */
#include "api/guarded_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <string>
#include <string_view>

#include "api/api_reply.h"
#include "api/connection_stream.h"
#include "api/security_headers.h"
#include "link/socket.h"

namespace lumetra::api {
namespace {

using Clock = ConnectionStream::Clock;

// The connection the calling worker serves, for the handlers of its requests.
struct Current {
  ConnectionStream* stream = nullptr;
  bool closeAfterAnswer = false;
};
// Found by thread, so a handler that hands work to another thread must call the functions below
// from its own.
thread_local Current* tCurrent = nullptr;

// Clears the pointer on every way out of ServeConnection, since `current` lives on its stack while
// the worker thread goes on to other connections.
class CurrentScope {
 public:
  explicit CurrentScope(Current* current) { tCurrent = current; }
  ~CurrentScope() { tCurrent = nullptr; }
  CurrentScope(const CurrentScope&) = delete;
  CurrentScope& operator=(const CurrentScope&) = delete;
};

// An error answer written here, outside cpp-httplib's request handling: to a connection beyond
// the limits (before its request is read), and to a request line that did not arrive in time.
std::string ErrorAnswer(int status, std::string_view reason, std::string message,
                        std::string_view extraHeaders = {}) {
  const std::string body = ErrorReply(status, std::move(message)).body.dump();
  std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
                       "\r\nContent-Type: application/json\r\n";
  answer += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  // extraHeaders goes in unaltered, so each of its lines must end in "\r\n".
  answer += "Connection: close\r\n" + std::string(extraHeaders);
  answer += std::string(kApiCacheHeader.name) + ": " + std::string(kApiCacheHeader.value) + "\r\n";
  for (const HeaderLine& h : kSecurityHeaders) {
    answer += std::string(h.name) + ": " + std::string(h.value) + "\r\n";
  }
  return answer + "\r\n" + body;
}

bool WriteAll(ConnectionStream& stream, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = stream.write(data.data() + done, data.size() - done);
    // A write may take only part of the data. Zero counts as failure too, or the loop could turn
    // without progress.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void ServeConnection(int fd, SSL_CTX* tls, const ConnectionRules& rules, ConnectionLimits& limits,
                     const std::function<bool()>& stopping, const RequestProcessor& process) {
  // Declared first so that it is destroyed last: the descriptor closes after the stream has
  // finished with it.
  const Socket owner(fd);
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  ConnectionStream stream(fd, tls, stopping);
  std::string address;
  int port = 0;
  stream.get_remote_ip_and_port(address, port);
  // The place is asked for first, but a refusal waits for the handshake: a TLS client could not
  // read a 503 sent before it.
  const auto slot = limits.Acquire(address);
  if (!stream.Handshake(Clock::now() + rules.request)) return;
  if (!slot) {
    stream.BeginRequest(Clock::now() + rules.request, 0, rules.write);
    const std::string busy =
        ErrorAnswer(kHttpServiceUnavailable, "Service Unavailable",
                    "too many connections: close some, or try again shortly", "Retry-After: 1\r\n");
    // Closing a TCP connection with unread input can reset it and cost the client the answer, so
    // input is read on for a while.
    if (WriteAll(stream, busy)) stream.Linger(Clock::now() + rules.linger);
    return;
  }

  Current current{&stream};
  const CurrentScope scope(&current);
  for (size_t left = rules.maxRequests; left > 0 && !stopping(); --left) {
    if (!stream.AwaitRequest(Clock::now() + rules.idle)) return;
    stream.BeginRequest(Clock::now() + rules.request, rules.maxRequestBytes, rules.write);
    current.closeAfterAnswer = false;
    bool closed = false;
    // left == 1 marks the last request allowed, so the library can announce the close in its
    // answer.
    bool answered = process(stream, left == 1, closed);
    if (!answered && stream.timedOut()) {
      // Not even the request line came in time: cpp-httplib gave up without an answer.
      answered = WriteAll(
          stream, ErrorAnswer(kHttpRequestTimeout, "Request Timeout", TimeoutMessage(rules)));
    }
    if (current.closeAfterAnswer || stream.timedOut() || stream.overLimit()) {
      // What the client still sends of this request is read and dropped, not parsed as the
      // next request.
      if (answered) stream.Linger(Clock::now() + rules.linger);
      return;
    }
    if (!answered || closed) return;
  }
}

std::string TimeoutMessage(const ConnectionRules& rules) {
  // 5000 ms is told as "5 s", 1500 ms as "1500 ms".
  const long long ms = rules.request.count();
  return "the request did not arrive whole within " +
         (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
}

void CloseConnectionAfterAnswer(httplib::Response& res) {
  // set_header adds a line and does not replace one, so a second call would send the header twice.
  // The header tells the client; the flag below is what ends the loop in ServeConnection.
  if (!res.has_header("Connection")) res.set_header("Connection", "close");
  if (tCurrent != nullptr) tCurrent->closeAfterAnswer = true;
}

void StreamAnswer(httplib::Response& res) {
  CloseConnectionAfterAnswer(res);
  if (tCurrent != nullptr) tCurrent->stream->StreamWrites();
}

bool PeerClosed() {
  return tCurrent != nullptr && tCurrent->stream->PeerClosed();
}

void AllowLongerRequest(size_t bytes, std::chrono::milliseconds time) {
  if (tCurrent != nullptr) tCurrent->stream->ExtendRequest(bytes, time);
}

bool RequestTimedOut() {
  return tCurrent != nullptr && tCurrent->stream->timedOut();
}

bool RequestOverLimit() {
  return tCurrent != nullptr && tCurrent->stream->overLimit();
}

}  // namespace lumetra::api
