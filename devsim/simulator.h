// Simulated transmitters and receivers on loopback: the peer of the console in tests and
// the demo network of the executable.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devsim/device_state.h"
#include "devsim/faults.h"
#include "link/ipv4.h"

namespace lumetra::devsim {

struct SimulatorConfig {
  int txCount = 4, rxCount = 8;
  // Device k at the k-th address from firstIp on, counted across 127.x.y.z; addresses whose
  // last octet is 0 or 255 are skipped.
  Ipv4 firstIp = {127, 0, 1, 1};
  uint32_t seed = 1;
  int upgradeBusyMs = 600;  // how long the status query answers 1 before 2 (or 3)
  // Where the simulator's own diagnostics go (malformed requests, failed sends); standard
  // error when empty.
  std::function<void(std::string_view)> log;
  // The request log keeps at most this many entries (the oldest go first); 0 = unlimited.
  size_t requestLogLimit = 100000;
};

struct ReceivedRequest {  // every request a device took in, in arrival order
  size_t device = 0;  // index of the device that handled it (for broadcasts: each addressed device)
  bool tcp = false;
  Ipv4 consoleIp{};
  uint16_t consolePort = 0;
  int32_t commandId = 0;
  std::vector<uint8_t> value;
  std::vector<uint8_t> plaintext;  // the whole deciphered packet
  uint64_t sequence = 0;           // running number over the simulator's life
  std::chrono::steady_clock::time_point receivedAt{};
  // When the last packet of the answer was handed to the network; empty while none was.
  std::optional<std::chrono::steady_clock::time_point> answeredAt;
};

class Simulator {
 public:
  // Binds every socket (one TCP listener on port 9001 of each device address, one UDP socket
  // on 0.0.0.0:9002), starts the serving threads. nullptr + message on failure.
  static std::unique_ptr<Simulator> Start(const SimulatorConfig& config, std::string* error);
  ~Simulator();  // stops and joins everything
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  size_t DeviceCount() const;
  DeviceState Device(size_t i) const;  // copy, under the lock
  void UpdateDevice(size_t i, const std::function<void(DeviceState&)>& f);
  void SetFaults(size_t i, const DeviceFaults& faults);
  DeviceFaults Faults(size_t i) const;
  // The state device i returns to on a factory reset.
  DeviceState FactoryState(size_t i) const;

  std::vector<ReceivedRequest> Requests() const;
  void ClearRequests();

  std::optional<size_t> FindByMac(const MacAddress& mac) const;
  std::optional<size_t> FindByIp(const Ipv4& ip) const;  // by the address the device serves on

  struct Impl;

 private:
  explicit Simulator(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumetra::devsim
