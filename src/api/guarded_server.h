// cpp-httplib's server with lumetrad's own connection handling: every connection is served by
// a worker of a WorkerPool, within the bounds of ConnectionLimits, and read through a
// ConnectionStream whose waits end at deadlines. The library's own loop waits per read, not
// per request, so a client sending a byte a second held one of its eight workers for good.
#pragma once

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "api/connection_limits.h"
#include "api/worker_pool.h"

namespace lumetra::api {

inline constexpr int kListenQueue = 256;

struct ConnectionRules {
  size_t perAddress = 16;              // open connections from one client address
  size_t total = 64;                   // open connections in all
  size_t spareWorkers = 16;            // workers beyond `total`, to turn connections away with 503
  size_t maxRequestBytes = 64 * 1024;  // request line, headers and body of one request
  size_t maxRequests = 1000;           // requests on one connection
  std::chrono::milliseconds request{5000};  // a request arrives whole within this of its first byte
  std::chrono::milliseconds idle{5000};     // a connection waits this long for a request
  std::chrono::milliseconds write{10000};   // an answer is written within this
  std::chrono::milliseconds linger{1000};   // reading on after the last answer of a refusal
};

// Runs one request on a stream (cpp-httplib's process_request).
using RequestProcessor =
    std::function<bool(httplib::Stream& stream, bool closeConnection, bool& connectionClosed)>;

// Serves the accepted connection `fd` until it ends, then closes it.
void ServeConnection(int fd, SSL_CTX* tls, const ConnectionRules& rules, ConnectionLimits& limits,
                     const std::function<bool()>& stopping, const RequestProcessor& process);

// What a request that did not arrive in time is told.
std::string TimeoutMessage(const ConnectionRules& rules);

// For a handler of the current request: the connection closes after this answer `res` (a
// request refused before its body was read leaves the body unread); the answer says so.
void CloseConnectionAfterAnswer(httplib::Response& res);
// For a handler of the current request: its answer is a stream without end (events), written
// on within the write time per write; the connection closes after it.
void StreamAnswer(httplib::Response& res);
// For the writer of a streamed answer: the client has gone.
bool PeerClosed();
// For the pre-routing handler or a handler of the current request, before its body is read:
// the request may be `bytes` longer and take `time` longer than the connection rules allow (a
// route that takes a larger body: a site file, a firmware upload).
void AllowLongerRequest(size_t bytes, std::chrono::milliseconds time);
// For a handler of the current request: the request did not arrive within its time.
bool RequestTimedOut();
// For a handler of the current request: the request was longer than its byte limit.
bool RequestOverLimit();

// `Base` is httplib::Server or httplib::SSLServer (whose TLS context the connections use).
template <class Base>
class GuardedServer final : public Base {
 public:
  template <class... Args>
  explicit GuardedServer(const ConnectionRules& rules, Args&&... args)
      : Base(std::forward<Args>(args)...), rules_(rules), limits_(rules.perAddress, rules.total) {
    // cpp-httplib takes the pool and deletes it when it stops serving.
    this->new_task_queue = [this] {
      return std::make_unique<WorkerPool>(rules_.total + rules_.spareWorkers,
                                          [this] { return Stopping(); })
          .release();
    };
  }

  const ConnectionLimits& limits() const { return limits_; }

  // After binding: a listen queue long enough for a burst of connections. cpp-httplib listens
  // with a queue of 5; beyond it the kernel drops connections (or answers with SYN cookies
  // whose connections it may drop again), and a client waits seconds for its retry.
  bool WidenListenQueue() {
    return this->svr_sock_ != INVALID_SOCKET && ::listen(this->svr_sock_, kListenQueue) == 0;
  }

 private:
  bool Stopping() const { return this->svr_sock_ == INVALID_SOCKET; }

  bool process_and_close_socket(socket_t sock) override {
    SSL_CTX* tls = nullptr;
    if constexpr (std::is_same_v<Base, httplib::SSLServer>) tls = this->ssl_context();
    ServeConnection(
        sock, tls, rules_, limits_, [this] { return Stopping(); },
        [this](httplib::Stream& stream, bool closeConnection, bool& connectionClosed) {
          return this->process_request(stream, closeConnection, connectionClosed, nullptr);
        });
    return true;
  }

  const ConnectionRules rules_;
  ConnectionLimits limits_;
};

}  // namespace lumetra::api
