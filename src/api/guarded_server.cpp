#include "api/guarded_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <string>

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
thread_local Current* tCurrent = nullptr;

class CurrentScope {
 public:
  explicit CurrentScope(Current* current) { tCurrent = current; }
  ~CurrentScope() { tCurrent = nullptr; }
  CurrentScope(const CurrentScope&) = delete;
  CurrentScope& operator=(const CurrentScope&) = delete;
};

// The answer to a connection beyond the limits, written before its request is read.
std::string BusyAnswer() {
  const ApiReply reply =
      ErrorReply(kHttpServiceUnavailable, "too many connections: close some, or try again shortly");
  const std::string body = reply.body.dump();
  std::string answer = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n";
  answer += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  answer += "Connection: close\r\nRetry-After: 1\r\n";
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
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void ServeConnection(int fd, SSL_CTX* tls, const ConnectionRules& rules, ConnectionLimits& limits,
                     const std::function<bool()>& stopping, const RequestProcessor& process) {
  const Socket owner(fd);
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  ConnectionStream stream(fd, tls, stopping);
  std::string address;
  int port = 0;
  stream.get_remote_ip_and_port(address, port);
  const auto slot = limits.Acquire(address);
  if (!stream.Handshake(Clock::now() + rules.request)) return;
  if (!slot) {
    stream.BeginRequest(Clock::now() + rules.request, 0, rules.write);
    if (WriteAll(stream, BusyAnswer())) stream.Linger(Clock::now() + rules.linger);
    return;
  }

  Current current{&stream};
  const CurrentScope scope(&current);
  for (size_t left = rules.maxRequests; left > 0 && !stopping(); --left) {
    if (!stream.AwaitRequest(Clock::now() + rules.idle)) return;
    stream.BeginRequest(Clock::now() + rules.request, rules.maxRequestBytes, rules.write);
    current.closeAfterAnswer = false;
    bool closed = false;
    const bool answered = process(stream, left == 1, closed);
    if (current.closeAfterAnswer || stream.timedOut() || stream.overLimit()) {
      // What the client still sends of this request is read and dropped, not parsed as the
      // next request.
      if (answered) stream.Linger(Clock::now() + rules.linger);
      return;
    }
    if (!answered || closed) return;
  }
}

void CloseConnectionAfterAnswer(httplib::Response& res) {
  if (!res.has_header("Connection")) res.set_header("Connection", "close");
  if (tCurrent != nullptr) tCurrent->closeAfterAnswer = true;
}

bool RequestTimedOut() {
  return tCurrent != nullptr && tCurrent->stream->timedOut();
}

bool RequestOverLimit() {
  return tCurrent != nullptr && tCurrent->stream->overLimit();
}

}  // namespace lumetra::api
