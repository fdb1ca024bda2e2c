/*
 * Runs submitted jobs one at a time on a worker thread and hands each reply to whoever waits on
 * the job's ticket. Submit appends a ticket, Take picks one and marks it running, Run executes it
 * without the lock and then stores the reply. Every ticket's state and reply, the job list and the
 * stop flag are guarded by the one mutex. A running scan calls RunOneBesideScan to let short jobs
 * through.
 */
#include "api/device_queue.h"

#include <algorithm>
#include <exception>
#include <string>

namespace lumetra::api {
namespace {

constexpr int kRetryAfterSeconds = 1;

ApiReply DeadlineReply() {
  return ErrorReply(kHttpGatewayTimeout, "deadline",
                    "the request waited for other device work past its deadline; nothing was "
                    "sent");
}

}  // namespace

ApiReply QueueFullReply() {
  ApiReply reply = ErrorReply(kHttpServiceUnavailable, "busy",
                              "too much device work is waiting; try again shortly");
  reply.headers.emplace_back("Retry-After", std::to_string(kRetryAfterSeconds));
  return reply;
}

// The worker starts inside this initializer, which works because worker_ is the last member
// declared: mutex, condition, list and flag exist by then.
DeviceQueue::DeviceQueue(size_t bound) : bound_(bound), worker_([this] { Work(); }) {}

DeviceQueue::~DeviceQueue() {
  Stop();
}

std::shared_ptr<DeviceQueue::Ticket> DeviceQueue::Submit(Job job, Fit fit,
                                                         Clock::time_point deadline,
                                                         bool droppedAtDeadline, bool background) {
  auto ticket = std::make_shared<Ticket>();
  ticket->job = std::move(job);
  ticket->fit = fit;
  ticket->deadline = deadline;
  ticket->droppedAtDeadline = droppedAtDeadline;
  ticket->background = background;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || jobs_.size() >= bound_) return nullptr;
    jobs_.push_back(ticket);
  }
  jobReady_.notify_one();
  return ticket;
}

ApiReply DeviceQueue::Wait(const std::shared_ptr<Ticket>& ticket, Clock::time_point until) {
  std::unique_lock lock(mutex_);
  const auto ended = [&] { return ticket->state == Ticket::State::kDone; };
  if (!ticket->done.wait_until(lock, until, ended)) {
    if (ticket->state == Ticket::State::kQueued) {
      if (ticket->droppedAtDeadline) {
        // Taken out under the lock Take needs, so the worker cannot start it any more and "nothing
        // was sent" holds.
        jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), ticket), jobs_.end());
        ticket->state = Ticket::State::kDone;
        ticket->job = nullptr;
        ticket->reply = DeadlineReply();
      }
      return DeadlineReply();
    }
    // Already running, so there is no time limit from here on.
    ticket->done.wait(lock, ended);
  }
  return ticket->reply;
}

bool DeviceQueue::RunOneBesideScan() {
  std::shared_ptr<Ticket> ticket;
  {
    std::lock_guard lock(mutex_);
    ticket = Take(true);
  }
  if (ticket) Run(ticket);
  std::lock_guard lock(mutex_);
  return std::any_of(jobs_.begin(), jobs_.end(),
                     [](const auto& t) { return t->fit == Fit::kBesideScan; });
}

bool DeviceQueue::Stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

size_t DeviceQueue::Waiting() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

// Can be called again, as the destructor does: the list is then empty and the worker no longer
// joinable. Must not be called from a job, since the worker would join itself.
void DeviceQueue::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (const auto& t : jobs_) {
      t->state = Ticket::State::kDone;
      t->job = nullptr;
      t->reply = ErrorReply(kHttpServiceUnavailable, "stopping", "lumetrad is stopping");
      t->done.notify_all();
    }
    jobs_.clear();
  }
  jobReady_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void DeviceQueue::Work() {
  for (;;) {
    std::shared_ptr<Ticket> ticket;
    {
      std::unique_lock lock(mutex_);
      jobReady_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      ticket = Take(false);
    }
    // Null when every waiting job was past its deadline; the loop then waits again.
    if (ticket) Run(ticket);
  }
}

// With a background route A, a kAlone job B and a route C waiting in that order, Take(false) gives
// B and Take(true) gives C; A comes when neither is left. Expired jobs are dropped only as far as
// the walk gets.
std::shared_ptr<DeviceQueue::Ticket> DeviceQueue::Take(bool besideScanOnly) {
  const Clock::time_point now = Clock::now();
  std::shared_ptr<Ticket> background;  // the first that fits, taken when no other does
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    const std::shared_ptr<Ticket> t = *it;
    if (t->droppedAtDeadline && now >= t->deadline) {
      it = jobs_.erase(it);
      t->state = Ticket::State::kDone;
      t->job = nullptr;
      t->reply = DeadlineReply();
      t->done.notify_all();
      continue;
    }
    if (!besideScanOnly || t->fit == Fit::kBesideScan) {
      if (t->background) {
        if (!background) background = t;
        ++it;
        continue;
      }
      jobs_.erase(it);
      t->state = Ticket::State::kRunning;
      return t;
    }
    ++it;
  }
  if (!background) return nullptr;
  // Searched for again because erasing from a deque invalidates iterators kept from the walk.
  jobs_.erase(std::find(jobs_.begin(), jobs_.end(), background));
  background->state = Ticket::State::kRunning;
  return background;
}

void DeviceQueue::Run(const std::shared_ptr<Ticket>& ticket) {
  ApiReply reply;
  try {
    reply = ticket->job();
  } catch (const std::exception&) {
    reply = ErrorReply(kHttpInternalError, "internal error");
  }
  std::lock_guard lock(mutex_);
  ticket->reply = std::move(reply);
  ticket->state = Ticket::State::kDone;
  ticket->job = nullptr;
  ticket->done.notify_all();
}

}  // namespace lumetra::api
