// Inside of the simulator: device slots under one lock, the sockets and the serving threads.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "devsim/request_log.h"
#include "devsim/send_queue.h"
#include "devsim/simulator.h"
#include "devsim/wire.h"
#include "link/socket.h"

namespace lumetra::devsim {

struct DeviceSlot {
  DeviceState state;
  DeviceState factory;
  DeviceFaults faults;
  int answers = 0;  // answers the device has produced (for the drop fault)
};

struct Simulator::Impl {
  explicit Impl(const SimulatorConfig& c) : config(c), requests(c.requestLogLimit) {}
  ~Impl();

  // Stops and joins the serving threads, then the send queue.
  void Stop();
  void Log(const std::string& line) const;

  // One checked request for one device: logs it, carries it out and queues the answer.
  // `directed`: the packet came to this device's own address.
  void Take(size_t device, bool tcp, bool directed, const Request& request,
            const std::vector<uint8_t>& plaintext);
  // A deciphered-and-checked request from a packet, or nullopt after logging why not.
  std::optional<Request> Open(std::span<const uint8_t> packet, const char* transport,
                              std::vector<uint8_t>* plaintext) const;

  void ServeUdp();
  void ServeTcp();
  // The TCP thread's epoll set with stopFd and every listener in it; false + message.
  bool PrepareTcp(std::string* error);
  // Adds a descriptor to the TCP thread's epoll set, to be reported with `tag`.
  bool WatchTcp(int fd, uint64_t tag);
  void HandleDatagram(const std::vector<uint8_t>& bytes, const std::optional<Ipv4>& destination);

  const SimulatorConfig config;
  mutable std::mutex mutex;  // guards devices and requests
  std::vector<DeviceSlot> devices;
  RequestLog requests;
  std::unordered_map<uint32_t, size_t> byAddress;  // fixed after start

  Socket udp;
  std::vector<Socket> listeners;  // listeners[i] belongs to device i
  Socket stopFd;
  Socket tcpEvents;  // epoll set of the TCP thread: the listeners, stopFd, open requests
  std::atomic<bool> stopping{false};
  std::unique_ptr<SendQueue> queue;
  std::thread udpThread;
  std::thread tcpThread;
};

}  // namespace lumetra::devsim
