// GET /api/v1/events: the event log as Server-Sent Events (text/event-stream). Each event is
// "id: N", "event: TYPE", "data: JSON". A client that sends Last-Event-ID gets the events after
// it from the backlog, or one "resync" event when they have left it (it then reads the lists
// again). A comment line every heartbeat keeps idle proxies and clients from closing the stream.
// A stream holds its connection (and a worker) while it lasts, so the streams are bounded.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

#include "api/event_log.h"

namespace lumetra::api {

struct EventStreamRules {
  std::chrono::milliseconds heartbeat{15000};
  size_t maxStreams = 32;  // open at once; beyond, 503 with Retry-After
};

class EventStreams {
 public:
  EventStreams(std::shared_ptr<EventLog> log, EventStreamRules rules);

  // The handler of GET /api/v1/events.
  void Serve(const httplib::Request& req, httplib::Response& res);
  // Ends every stream (they finish their write and return); no stream starts after it.
  void Stop();
  size_t Open() const { return open_.load(); }
  EventLog& log() { return *log_; }

 private:
  struct Stream;
  std::shared_ptr<EventLog> log_;
  const EventStreamRules rules_;
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> open_{0};
};

}  // namespace lumetra::api
