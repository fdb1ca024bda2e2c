// A Server-Sent Events client for the tests: reads GET /api/v1/events on a thread of its own
// and keeps what came, event by event.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "raw_http.h"

namespace lumetra::api::testing {

struct SseEvent {
  uint64_t id = 0;
  std::string type;
  nlohmann::json data;
};

class EventReader {
 public:
  // Connects to 127.0.0.1:`port` with `headers` (Last-Event-ID, Authorization, ...). The
  // reader speaks HTTP over its own socket, so Close can end it at once from another thread.
  explicit EventReader(int port, httplib::Headers headers = {}) {
    thread_ = std::thread([this, port, headers] { Run(port, headers); });
  }
  ~EventReader() { Close(); }
  EventReader(const EventReader&) = delete;
  EventReader& operator=(const EventReader&) = delete;

  // Closes the connection and joins the thread.
  void Close() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  // Waits until `done` holds for what came (under the reader's lock, which the accessors take
  // again), or `limit`.
  bool WaitUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, done);
  }
  // The first event of `type` after id `after` for which `match` holds.
  std::optional<SseEvent> WaitFor(
      const std::string& type, const std::function<bool(const nlohmann::json&)>& match = {},
      uint64_t after = 0, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    std::optional<SseEvent> found;
    WaitUntil(
        [&] {
          for (const SseEvent& e : events_) {
            if (e.id > after && e.type == type && (!match || match(e.data))) {
              found = e;
              return true;
            }
          }
          return false;
        },
        limit);
    return found;
  }
  // Waits for the stream's first lines (the server has taken the client in).
  bool WaitConnected() {
    return WaitUntil([this] { return raw_.find("\n\n") != std::string::npos || ended_; }) &&
           !Ended();
  }

  std::vector<SseEvent> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  int Status() {
    std::lock_guard lock(mutex_);
    return status_;
  }
  std::string ContentType() {
    std::lock_guard lock(mutex_);
    return contentType_;
  }
  size_t Heartbeats() {
    std::lock_guard lock(mutex_);
    return heartbeats_;
  }
  bool Ended() {
    std::lock_guard lock(mutex_);
    return ended_;
  }
  std::string Raw() {
    std::lock_guard lock(mutex_);
    return raw_;
  }

 private:
  void Run(int port, const httplib::Headers& headers) {
    RawConnection connection(port);
    std::string fields = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    for (const auto& [name, value] : headers) fields += name + ": " + value + "\r\n";
    if (!connection.connected() || !connection.Send(RawRequest("GET", "/api/v1/events", fields))) {
      End();
      return;
    }
    std::string in;
    bool head = true, chunked = false;
    while (!stop_) {
      const std::optional<std::string> came = connection.Received(std::chrono::milliseconds(50));
      if (!came) break;
      if (came->empty()) continue;
      in += *came;
      if (head) {
        const size_t end = in.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        const std::string lines = in.substr(0, end + 2);
        in.erase(0, end + 4);
        head = false;
        chunked = lines.find("Transfer-Encoding: chunked\r\n") != std::string::npos;
        std::lock_guard lock(mutex_);
        status_ = std::atoi(lines.substr(lines.find(' ') + 1, 3).c_str());
        const size_t type = lines.find("Content-Type: ");
        if (type != std::string::npos) {
          contentType_ = lines.substr(type + 14, lines.find("\r\n", type) - type - 14);
        }
        changed_.notify_all();
      }
      if (!chunked) {  // an error answer, whole by its length
        Take(std::exchange(in, {}));
        continue;
      }
      for (;;) {
        const size_t line = in.find("\r\n");
        if (line == std::string::npos) break;
        const size_t size = std::stoul(in.substr(0, line), nullptr, 16);
        if (size == 0) {
          End();
          return;
        }
        if (in.size() < line + 2 + size + 2) break;
        Take(in.substr(line + 2, size));
        in.erase(0, line + 2 + size + 2);
      }
    }
    End();
  }
  void End() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }
  void Take(const std::string& chunk) {
    std::lock_guard lock(mutex_);
    raw_ += chunk;
    pending_ += chunk;
    for (size_t end; (end = pending_.find("\n\n")) != std::string::npos;) {
      const std::string block = pending_.substr(0, end);
      pending_.erase(0, end + 2);
      SseEvent e;
      bool any = false;
      size_t start = 0;
      while (start <= block.size()) {
        size_t stop = block.find('\n', start);
        if (stop == std::string::npos) stop = block.size();
        const std::string line = block.substr(start, stop - start);
        start = stop + 1;
        if (line.rfind(": heartbeat", 0) == 0) ++heartbeats_;
        if (line.rfind("id: ", 0) == 0) e.id = std::stoull(line.substr(4));
        if (line.rfind("event: ", 0) == 0) e.type = line.substr(7);
        if (line.rfind("data: ", 0) == 0) {
          e.data = nlohmann::json::parse(line.substr(6), nullptr, false);
          any = true;
        }
      }
      if (any) events_.push_back(std::move(e));
    }
    changed_.notify_all();
  }

  std::thread thread_;
  std::atomic<bool> stop_{false};
  // Recursive: a WaitUntil condition may call the accessors.
  std::recursive_mutex mutex_;
  std::condition_variable_any changed_;
  std::string raw_, pending_, contentType_;
  std::vector<SseEvent> events_;
  size_t heartbeats_ = 0;
  int status_ = 0;
  bool ended_ = false;
};

}  // namespace lumetra::api::testing
