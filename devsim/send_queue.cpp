/*
 * Sends answers either at once on the pushing thread or from a queue thread that sleeps in poll
 * until something is due. Push hands answers to Run through pending_ under mutex_, and the wake
 * descriptor ends the sleep; connections_ and waiting_ belong to that thread and need no lock. A
 * queued TCP answer goes from Deliver through BeginConnection and Advance, one connection per
 * packet, and AnswerEnded then starts the device's next one.
 */
#include "devsim/send_queue.h"

#include <poll.h>

#include <algorithm>

#include "devsim/net.h"

namespace lumetra::devsim {
namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(2);
// How long the next packet of an answer waits for the console to take the previous one.
constexpr auto kTakeTimeout = std::chrono::seconds(3);
// How long an answer sent at once waits for its connection to be made.
constexpr int kImmediateConnectMs = 20;

// Rounds up so that poll does not return just before the time and spin on a timeout of 0: 0.4 ms
// gives 1. The cap keeps the value within int; Run works the wait out afresh each round.
int MillisecondsUntil(Clock::time_point t, Clock::time_point now) {
  if (t <= now) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(t - now).count();
  return static_cast<int>(std::min<int64_t>(ms, 60000));
}

}  // namespace

SendQueue::SendQueue(int udpFd, AnsweredFn answered, LogFn log)
    : udpFd_(udpFd),
      answered_(std::move(answered)),
      log_(std::move(log)),
      wake_(MakeWakeFd()),
      thread_([this] { Run(); }) {}

// stop_ is set before the wake; the other way round Run could drain the wake, see no stop and go
// back to sleep.
SendQueue::~SendQueue() {
  stop_ = true;
  Wake(wake_.fd());
  thread_.join();
}

// True means the answer is finished with, even when the send failed, so Push does not queue it a
// second time. False comes only before anything was marked or sent.
bool SendQueue::SendNow(const OutgoingAnswer& a) {
  if (a.packets.size() != 1) return false;
  if (!a.tcp) {
    answered_(a.requestSequence, Clock::now());
    if (!SendDatagramFrom(udpFd_, a.source, a.destination, a.port, a.packets[0])) {
      log_("UDP answer from " + FormatIpv4(a.source) + " to " + FormatIpv4(a.destination) + ":" +
           std::to_string(a.port) + " failed");
    }
    return true;
  }
  {
    // The count covers answers in pending_, in waiting_ and on a connection, so one still queued
    // is not overtaken.
    std::lock_guard lock(mutex_);
    if (tcpQueued_.count(a.device) != 0) return false;
  }
  std::string error;
  Socket s = StartConnect(a.source, a.destination, a.port, &error);
  if (!s.valid()) return false;
  // A loopback connection is made at once; one that is still on its way goes the long way.
  pollfd p{s.fd(), POLLOUT, 0};
  if (::poll(&p, 1, kImmediateConnectMs) != 1 || (p.revents & POLLOUT) == 0 ||
      !ConnectionEstablished(s.fd())) {
    return false;
  }
  // Marked first, so the callback has run by the time the console can hold the answer.
  answered_(a.requestSequence, Clock::now());
  if (!SendAll(s.fd(), a.packets[0])) {
    log_("TCP answer to " + FormatIpv4(a.destination) + ":" + std::to_string(a.port) +
         " could not be sent");
  }
  return true;
}

void SendQueue::Push(OutgoingAnswer answer) {
  if (answer.due <= Clock::now() && SendNow(answer)) return;
  {
    std::lock_guard lock(mutex_);
    // Answers without packets are not counted, because Deliver drops them without calling
    // AnswerEnded.
    if (answer.tcp && !answer.packets.empty()) ++tcpQueued_[answer.device];
    // arrival_ orders answers with equal due times by their push and keeps the keys unique, so
    // emplace never drops one.
    const auto key = std::make_pair(answer.due, arrival_++);
    pending_.emplace(key, std::move(answer));
  }
  Wake(wake_.fd());
}

void SendQueue::Run() {
  std::vector<pollfd> fds;
  while (!stop_) {
    auto now = Clock::now();
    std::vector<OutgoingAnswer> due;
    int timeout = -1;
    {
      std::lock_guard lock(mutex_);
      while (!pending_.empty() && pending_.begin()->first.first <= now) {
        due.push_back(std::move(pending_.begin()->second));
        pending_.erase(pending_.begin());
      }
      if (!pending_.empty()) timeout = MillisecondsUntil(pending_.begin()->first.first, now);
    }
    for (auto& answer : due) Deliver(std::move(answer));

    now = Clock::now();
    for (const Connection& c : connections_) {
      const int ms = MillisecondsUntil(c.deadline, now);
      timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
    // Slot 0 is the wake descriptor, so connections_[i] is polled at fds[i + 1].
    fds.assign(1, pollfd{wake_.fd(), POLLIN, 0});
    for (const Connection& c : connections_) {
      fds.push_back(pollfd{c.socket.fd(), static_cast<short>(c.sent ? POLLIN : POLLOUT), 0});
    }
    if (!due.empty()) timeout = 0;  // answers just queued may already be due
    if (::poll(fds.data(), fds.size(), timeout) < 0) continue;
    if (fds[0].revents != 0) DrainWake(wake_.fd());

    // Connections with an event, and those whose time is up. Connections begun or kept on
    // the way are appended and looked at in the next round.
    const size_t count = connections_.size();
    std::vector<Connection> ready;
    now = Clock::now();
    // Walking backwards keeps the lower indexes, and their match to fds, valid across the erase.
    // If 0 and 2 of three are ready, they are collected as 2, 0, and the reverse below restores
    // their order.
    for (size_t i = count; i-- > 0;) {
      Connection& c = connections_[i];
      if (fds[i + 1].revents != 0 || c.deadline <= now) {
        ready.push_back(std::move(c));
        connections_.erase(connections_.begin() + static_cast<ptrdiff_t>(i));
      }
    }
    std::reverse(ready.begin(), ready.end());
    for (Connection& c : ready) Advance(std::move(c));
  }
}

void SendQueue::Deliver(OutgoingAnswer answer) {
  if (answer.packets.empty()) return;
  if (answer.tcp) {
    // Behind an answer of the same device still on its way, or at once.
    const auto [it, idle] = waiting_.try_emplace(answer.device);
    if (idle) {
      BeginConnection(std::move(answer), 0);
    } else {
      it->second.push_back(std::move(answer));
    }
    return;
  }
  for (size_t i = 0; i < answer.packets.size(); ++i) {
    if (i + 1 == answer.packets.size()) answered_(answer.requestSequence, Clock::now());
    if (!SendDatagramFrom(udpFd_, answer.source, answer.destination, answer.port,
                          answer.packets[i])) {
      log_("UDP answer from " + FormatIpv4(answer.source) + " to " +
           FormatIpv4(answer.destination) + ":" + std::to_string(answer.port) + " failed");
      return;
    }
  }
}

void SendQueue::BeginConnection(OutgoingAnswer answer, size_t packet) {
  std::string error;
  Socket s = StartConnect(answer.source, answer.destination, answer.port, &error);
  if (!s.valid()) {
    log_("TCP answer from " + FormatIpv4(answer.source) + " failed: " + error);
    AnswerEnded(answer.device);
    return;
  }
  connections_.push_back(
      Connection{std::move(s), std::move(answer), packet, false, Clock::now() + kConnectTimeout});
}

void SendQueue::Advance(Connection c) {
  OutgoingAnswer& a = c.answer;
  if (c.sent) {
    // The console closed its end (or did not within the wait): on to the next packet.
    const size_t next = c.packet + 1;
    c.socket.Reset();
    BeginConnection(std::move(a), next);
    return;
  }
  pollfd p{c.socket.fd(), POLLOUT, 0};
  const bool writable =
      ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0 && (p.revents & (POLLERR | POLLHUP)) == 0;
  if (!writable || !ConnectionEstablished(c.socket.fd())) {
    log_("TCP answer to " + FormatIpv4(a.destination) + ":" + std::to_string(a.port) +
         " could not connect");
    AnswerEnded(a.device);
    return;
  }
  const bool last = c.packet + 1 == a.packets.size();
  if (last) answered_(a.requestSequence, Clock::now());
  if (!SendAll(c.socket.fd(), a.packets[c.packet])) {
    log_("TCP answer to " + FormatIpv4(a.destination) + ":" + std::to_string(a.port) +
         " could not be sent");
    AnswerEnded(a.device);
    return;
  }
  if (last) {
    // Closed before AnswerEnded, which may open the device's next connection right away.
    c.socket.Reset();
    AnswerEnded(a.device);
    return;
  }
  c.sent = true;
  c.deadline = Clock::now() + kTakeTimeout;
  connections_.push_back(std::move(c));
}

// Called once for each TCP answer Deliver takes up, without mutex_ held, since it locks it itself.
void SendQueue::AnswerEnded(size_t device) {
  {
    std::lock_guard lock(mutex_);
    const auto q = tcpQueued_.find(device);
    if (q != tcpQueued_.end() && --q->second == 0) tcpQueued_.erase(q);
  }
  const auto it = waiting_.find(device);
  if (it == waiting_.end()) return;
  if (it->second.empty()) {
    waiting_.erase(it);
    return;
  }
  // The entry stays while the next answer is in flight. BeginConnection can fail and come back
  // into this method, which may erase the entry, so the answer is moved out first and the iterator
  // is not used afterwards.
  OutgoingAnswer next = std::move(it->second.front());
  it->second.pop_front();
  BeginConnection(std::move(next), 0);
}

}  // namespace lumetra::devsim
