// lumetrad's device work: one bounded queue of jobs and the one worker thread, owned and joined
// here, that runs them. Only the worker talks to the devices, so no two exchanges meet on the
// link's reply sockets.
//
// A job that may run beside a scan (a route, a status request) is also taken out of the queue
// during a running scan's pauses (RunOneBesideScan, called by the scan job on the worker).
// Others (a scan, a mode apply) wait for the job before them to end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "api/api_reply.h"

namespace lumetra::api {

class DeviceQueue {
 public:
  using Clock = std::chrono::steady_clock;
  using Job = std::function<ApiReply()>;

  enum class Fit { kBesideScan, kAlone };

  // One queued job, shared by the queue and those who wait for it.
  struct Ticket {
    Job job;
    Fit fit = Fit::kAlone;
    Clock::time_point deadline;
    bool droppedAtDeadline = true;  // false: runs however late it starts
    bool background = false;        // runs only when no other job waits (the status watch)
    enum class State { kQueued, kRunning, kDone } state = State::kQueued;
    ApiReply reply;
    std::condition_variable done;
  };

  // `bound`: the most jobs that wait (the running one not counted).
  explicit DeviceQueue(size_t bound);
  ~DeviceQueue();  // Stop()
  DeviceQueue(const DeviceQueue&) = delete;
  DeviceQueue& operator=(const DeviceQueue&) = delete;

  // Queues a job; nullptr when `bound` jobs wait already or the queue has stopped. A
  // `background` job waits behind every other job, also those queued after it.
  std::shared_ptr<Ticket> Submit(Job job, Fit fit, Clock::time_point deadline,
                                 bool droppedAtDeadline = true, bool background = false);
  // The job's reply. A job still waiting at `until` gives 504 ("deadline"); one dropped at its
  // deadline never runs. A job that has started is waited for: device exchanges end on their
  // own time-outs.
  ApiReply Wait(const std::shared_ptr<Ticket>& ticket, Clock::time_point until);
  // For the job that runs now (a scan): runs the first waiting job that may run beside a scan;
  // true when another such job waits. Only on the worker thread, or on a thread the job
  // that runs now waits for (one device request at a time all the same).
  bool RunOneBesideScan();
  // True once Stop has begun: a long job ends early when it can.
  bool Stopping() const;
  // Jobs waiting now.
  size_t Waiting() const;
  // Stops taking jobs; those waiting answer 503 ("stopping"); joins the worker after the
  // running job.
  void Stop();

 private:
  void Work();
  // Takes the first waiting job that `fits`, other jobs before background ones, dropping those
  // past their deadline (under mutex_).
  std::shared_ptr<Ticket> Take(bool besideScanOnly);
  void Run(const std::shared_ptr<Ticket>& ticket);

  const size_t bound_;
  mutable std::mutex mutex_;
  std::condition_variable jobReady_;
  std::deque<std::shared_ptr<Ticket>> jobs_;
  bool stopping_ = false;
  std::thread worker_;
};

// The answer to a request turned away by a full queue: 503 with Retry-After.
ApiReply QueueFullReply();

}  // namespace lumetra::api
