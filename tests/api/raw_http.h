// A raw HTTP connection over loopback, for requests no well-behaved client sends: a missing or
// doubled header, a body that lies about its length, a head sent a byte at a time, a client
// address of its own (any 127.x.y.z).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "link/socket.h"

namespace lumetra::api::testing {

// One answer as it came: status, head (status line and headers) and body.
struct RawAnswer {
  int status = 0;
  std::string head;
  std::string body;
  // The value of header `name` (any case), "" when it is absent.
  std::string Header(std::string_view name) const;
};

class RawConnection {
 public:
  // Connects to 127.0.0.1:`port` from `from` (a loopback address).
  explicit RawConnection(int port, const char* from = "127.0.0.1");

  bool connected() const { return connected_; }
  // Sends all of `bytes`; false once the server has closed or reset the connection.
  bool Send(std::string_view bytes);
  // The next answer (its body by Content-Length); nullopt when none came within `timeout`.
  std::optional<RawAnswer> Answer(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits until the server closes the connection: true when it did within `timeout`. What it
  // still sends is dropped.
  bool ClosedByServer(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The bytes that came, waiting up to `wait` for some: "" when none came in time, nullopt
  // once the server has closed the connection (for a stream read as it comes).
  std::optional<std::string> Received(std::chrono::milliseconds wait);

 private:
  // Reads what is there into `pending_`, waiting up to `until`; false at the end or time-out.
  bool Read(std::chrono::steady_clock::time_point until);

  Socket socket_;
  bool connected_ = false;
  bool ended_ = false;
  std::string pending_;
};

// A request head with `headers` (each "Name: value\r\n") and the body, Content-Length set.
std::string RawRequest(std::string_view method, std::string_view path, std::string_view headers,
                       std::string_view body = {});

}  // namespace lumetra::api::testing
