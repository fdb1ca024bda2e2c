#include "raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace lumetra::api::testing {
namespace {

sockaddr_in Loopback(const char* address, int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, address, &a.sin_addr);
  return a;
}

std::string LowerText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// The key starts with a line break and ends with a colon, so "Length" does not match inside
// "Content-Length". The search is in lower case, but the value is cut from the original head. A
// missing header and an empty one both give "".
std::string RawAnswer::Header(std::string_view name) const {
  const std::string lowerHead = LowerText(head);
  const std::string key = "\r\n" + LowerText(name) + ":";
  const size_t at = lowerHead.find(key);
  if (at == std::string::npos) return {};
  size_t begin = at + key.size();
  while (begin < head.size() && head[begin] == ' ') ++begin;
  return head.substr(begin, head.find("\r\n", begin) - begin);
}

RawConnection::RawConnection(int port, const char* from)
    : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
  // Port 0 lets the system pick a free local port.
  const sockaddr_in local = Loopback(from, 0);
  const sockaddr_in server = Loopback("127.0.0.1", port);
  connected_ =
      socket_.valid() &&
      ::bind(socket_.fd(), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
      ::connect(socket_.fd(), reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0;
}

bool RawConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a closed connection a false result instead of a signal that would end the
    // test process.
    const ssize_t n = ::send(socket_.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// False means either that time ran out or that the stream is over; only the latter, a receive
// error included, sets ended_.
bool RawConnection::Read(std::chrono::steady_clock::time_point until) {
  if (ended_) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      until - std::chrono::steady_clock::now());
  pollfd p{socket_.fd(), POLLIN, 0};
  if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
  std::array<char, 65536> buffer{};
  const ssize_t n = ::recv(socket_.fd(), buffer.data(), buffer.size(), 0);
  if (n <= 0) {
    ended_ = true;
    return false;
  }
  pending_.append(buffer.data(), static_cast<size_t>(n));
  return true;
}

std::optional<RawAnswer> RawConnection::Answer(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  size_t headEnd;
  while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos) {
    if (!Read(until)) return std::nullopt;
  }
  RawAnswer answer;
  // Keeps the last header line's own line break, where Header ends a value.
  answer.head = pending_.substr(0, headEnd + 2);
  if (answer.head.rfind("HTTP/1.1 ", 0) == 0) answer.status = std::atoi(answer.head.c_str() + 9);
  const std::string length = answer.Header("Content-Length");
  // Without a length the body counts as empty, so a "100 Continue" is complete at its blank line.
  const size_t bodyLength = length.empty() ? 0 : std::stoul(length);
  while (pending_.size() < headEnd + 4 + bodyLength) {
    if (!Read(until)) return std::nullopt;
  }
  answer.body = pending_.substr(headEnd + 4, bodyLength);
  // Whatever follows stays for the next call: with headEnd 80 and a length of 20, 104 bytes go.
  pending_.erase(0, headEnd + 4 + bodyLength);
  return answer;
}

bool RawConnection::ClosedByServer(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (Read(until)) pending_.clear();
  return ended_;
}

std::optional<std::string> RawConnection::Received(std::chrono::milliseconds wait) {
  // Buffered bytes are handed out first; nullopt comes only once the stream has ended, while a
  // mere timeout gives "".
  if (pending_.empty() && !Read(std::chrono::steady_clock::now() + wait) && ended_) {
    return std::nullopt;
  }
  return std::exchange(pending_, {});
}

std::string RawRequest(std::string_view method, std::string_view path, std::string_view headers,
                       std::string_view body) {
  std::string request = std::string(method) + " " + std::string(path) + " HTTP/1.1\r\n";
  // Each header line passed in must bring its own line break.
  request += headers;
  if (!body.empty()) request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return request + "\r\n" + std::string(body);
}

}  // namespace lumetra::api::testing
