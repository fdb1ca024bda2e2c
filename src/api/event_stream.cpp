#include "api/event_stream.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "api/api_reply.h"
#include "api/echo_text.h"
#include "api/guarded_server.h"
#include "api/json_answer.h"
#include "api/request_body.h"

namespace lumetra::api {
namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting stream looks whether its client is still there.
constexpr auto kPeerLook = std::chrono::milliseconds(1000);
// What an EventSource waits before it reconnects.
constexpr char kRetryMs[] = "2000";

std::string EventText(uint64_t id, std::string_view type, std::string_view data) {
  std::string text = "id: " + std::to_string(id) + "\nevent: ";
  text += type;
  text += "\ndata: ";
  text += data;  // JSON dumped on one line: no line break inside
  text += "\n\n";
  return text;
}

}  // namespace

// One open stream: its place among the open ones, and the id of the last event it wrote.
struct EventStreams::Stream {
  Stream(std::atomic<size_t>& openStreams, uint64_t after, bool resyncFirst)
      : open(openStreams), lastId(after), resync(resyncFirst) {}
  ~Stream() { --open; }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  std::atomic<size_t>& open;
  uint64_t lastId;
  bool resync;  // the first thing to write is a "resync" event
  bool started = false;
};

EventStreams::EventStreams(std::shared_ptr<EventLog> log, EventStreamRules rules)
    : log_(std::move(log)), rules_(rules) {}

void EventStreams::Stop() {
  stopping_ = true;
  log_->WakeReaders();
}

void EventStreams::Serve(const httplib::Request& req, httplib::Response& res) {
  uint64_t after = log_->LatestId();
  bool resync = false;
  if (req.has_header("Last-Event-ID")) {
    const std::string text = req.get_header_value("Last-Event-ID");
    const auto id = WholeNumber(text);
    if (!id) {
      SendError(res, kHttpBadRequest, "bad_last_event_id",
                "Last-Event-ID is not an event id: " + QuotedEcho(text));
      return;
    }
    after = *id;
    resync = *id > log_->LatestId();  // an id from before a restart
  }
  if (stopping_) {
    SendError(res, kHttpServiceUnavailable, "stopping", "the server is stopping");
    return;
  }
  if (open_.fetch_add(1) >= rules_.maxStreams) {
    --open_;
    res.set_header("Retry-After", "1");
    SendError(res, kHttpServiceUnavailable, "too_many_streams",
              "too many event streams open (" + std::to_string(rules_.maxStreams) +
                  "): close some, or try again shortly");
    return;
  }
  auto stream = std::make_shared<Stream>(open_, after, resync);
  StreamAnswer(res);
  res.set_header("X-Accel-Buffering", "no");
  const auto heartbeat = std::max(rules_.heartbeat, std::chrono::milliseconds(1));
  res.set_chunked_content_provider(
      "text/event-stream", [this, stream, heartbeat](size_t, httplib::DataSink& sink) {
        std::string out;
        if (!stream->started) {
          stream->started = true;
          out = std::string("retry: ") + kRetryMs + "\n: events from " +
                std::to_string(stream->lastId) + "\n\n";
        }
        Clock::time_point beat = Clock::now() + heartbeat;
        while (out.empty() || stream->resync) {
          if (stream->resync) {
            stream->resync = false;
            stream->lastId = log_->LatestId();
            out += EventText(stream->lastId, "resync",
                             R"({"reason":"events were missed: read the lists again"})");
            break;
          }
          const auto until = std::min(beat, Clock::now() + kPeerLook);
          EventLog::Read read = log_->WaitAfter(stream->lastId, until, stopping_);
          if (read.cancelled) {
            if (!out.empty()) sink.write(out.data(), out.size());
            sink.done();
            return true;
          }
          if (read.missed) {
            stream->resync = true;
            continue;
          }
          for (const Event& e : read.events) out += EventText(e.id, e.type, e.data);
          if (!read.events.empty()) stream->lastId = read.events.back().id;
          if (out.empty()) {
            if (PeerClosed()) return false;
            if (Clock::now() >= beat) out = ": heartbeat\n\n";
          }
        }
        return sink.write(out.data(), out.size());
      });
}

}  // namespace lumetra::api
