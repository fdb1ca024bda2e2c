// The events lumetrad tells its /events clients: each has an id one above the one before, a
// type and a JSON text. The log keeps the latest ones (a bounded backlog), so a client that
// reconnects with the last id it saw gets what it missed. Readers wait on the log's condition
// variable: an event wakes them as it is added.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::api {

inline constexpr size_t kEventBacklog = 1000;

struct Event {
  uint64_t id = 0;
  std::string type;  // "device.appeared", "route", "scan.finished", ...
  std::string data;  // JSON text, one line
};

class EventLog {
 public:
  explicit EventLog(size_t backlog = kEventBacklog);

  // Adds an event and wakes the readers; its id.
  uint64_t Add(std::string type, const nlohmann::json& data);
  // The id of the latest event (0: none yet).
  uint64_t LatestId() const;

  struct Read {
    std::vector<Event> events;  // after the id asked for, oldest first
    bool missed = false;        // events after that id have left the backlog (or never were)
    bool cancelled = false;     // `cancel` was set: the reader ends
  };
  // The events after `afterId`, waiting until there is one, `cancel` is set (and WakeReaders
  // called), or `until`.
  Read WaitAfter(uint64_t afterId, std::chrono::steady_clock::time_point until,
                 const std::atomic<bool>& cancel) const;
  // Wakes every waiting reader, to look at its `cancel`.
  void WakeReaders();

 private:
  const size_t backlog_;
  mutable std::mutex mutex_;
  mutable std::condition_variable added_;
  std::deque<Event> events_;
  uint64_t latest_ = 0;
};

}  // namespace lumetra::api
