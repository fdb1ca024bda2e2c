// Sends the devices' answers when they are due, in order, on one thread: a delayed answer
// of one device never holds up another device's answer.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/ipv4.h"
#include "link/socket.h"

namespace lumetra::devsim {

using Clock = std::chrono::steady_clock;

struct OutgoingAnswer {
  size_t device = 0;  // a device sends its TCP answers one after the other
  Clock::time_point due{};
  bool tcp = false;
  Ipv4 source{};  // the address the packets leave from
  Ipv4 destination{};
  uint16_t port = 0;
  std::vector<std::vector<uint8_t>> packets;  // enciphered, in sending order
  uint64_t requestSequence = 0;
};

class SendQueue {
 public:
  // Called when the last packet of an answer is about to be sent (with the time taken just
  // before the send): on the queue's thread, or on the pushing thread for an answer sent at once.
  using AnsweredFn = std::function<void(uint64_t sequence, Clock::time_point sentAt)>;
  using LogFn = std::function<void(const std::string&)>;

  // `udpFd` is the shared UDP socket; it must outlive the queue.
  SendQueue(int udpFd, AnsweredFn answered, LogFn log);
  ~SendQueue();  // stops the thread; answers not yet sent are dropped
  SendQueue(const SendQueue&) = delete;
  SendQueue& operator=(const SendQueue&) = delete;

  // Sends an answer that is due now and has nothing of its device ahead of it at once, on
  // the calling thread; queues every other answer.
  void Push(OutgoingAnswer answer);

 private:
  // A TCP packet on its way. Each packet of an answer goes over its own connection; the
  // next one is begun when the console has taken the previous one (closed its end), so
  // the console's short accept queue never overflows.
  struct Connection {
    Socket socket;
    OutgoingAnswer answer;
    size_t packet = 0;
    bool sent = false;  // sent, waiting for the console to close
    Clock::time_point deadline{};
  };

  void Run();
  // The at-once path of Push; false when the answer must go through the queue.
  bool SendNow(const OutgoingAnswer& answer);
  void Deliver(OutgoingAnswer answer);
  void BeginConnection(OutgoingAnswer answer, size_t packet);
  // The device's TCP answer in flight has ended (sent or failed): its next one may go.
  void AnswerEnded(size_t device);
  // Moves a connection on after an event or its deadline.
  void Advance(Connection c);

  const int udpFd_;
  const AnsweredFn answered_;
  const LogFn log_;
  Socket wake_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::map<std::pair<Clock::time_point, uint64_t>, OutgoingAnswer> pending_;
  uint64_t arrival_ = 0;
  std::map<size_t, int> tcpQueued_;  // per device: TCP answers queued and not yet ended
  // Touched by the queue's thread only.
  std::vector<Connection> connections_;
  std::map<size_t, std::deque<OutgoingAnswer>> waiting_;  // per device with an answer in flight
  std::thread thread_;                                    // last: starts after everything it uses
};

}  // namespace lumetra::devsim
