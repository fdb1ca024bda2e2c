// Simulated devices on 127.0.1.x for tests, and the console's link on 127.0.0.1/8 beside them so
// that its directed broadcasts (127.255.255.255) reach them. One fixture for every test that
// talks to devices: a network per test or one per suite, the link started with the network,
// for each test, or not at all (when a child process runs its own).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devsim/simulator.h"
#include "link/link.h"
#include "link/log.h"
#include "link/reply_timing.h"
#include "protocol/engine.h"
#include "startup/link_startup.h"
#include "support/log_capture.h"
#include "support/process_reset.h"
#include "support/temp_folder.h"

namespace lumetra::testing {

using Bytes = std::vector<uint8_t>;

inline constexpr Ipv4 kConsoleIp = {127, 0, 0, 1};
inline constexpr Ipv4 kConsoleMask = {255, 0, 0, 0};
inline constexpr Ipv4 kEveryone = {255, 255, 255, 255};

inline CommandSet Request(int32_t id, const Bytes& value) {
  CommandSet r;
  r.commandId = id;
  r.value = value;
  r.valueLength = static_cast<int32_t>(value.size());
  return r;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes MacBytes(const MacAddress& mac) {
  return Bytes(mac.begin(), mac.end());
}

// The reply timing for tests whose devices answer at once or never: a silent simulated device
// costs a fraction of the devices' real wait, while a loopback answer (well under a millisecond)
// keeps ample headroom, twice as much in the instrumented builds (LUMETRA_TEST_SLOWDOWN > 1).
// Tests that delay a device's answer past it, or that check the real wait, keep the default.
inline ReplyTiming ShortReplyTiming() {
  const char* slowdown = std::getenv("LUMETRA_TEST_SLOWDOWN");
  const int factor = slowdown != nullptr && std::atoi(slowdown) > 1 ? 2 : 1;
  return {.waitMs = 200 * factor, .attemptPauseMs = 20};
}

// Sets a reply timing for the length of a scope and then puts back the one before it: a test of
// a suite with short waits whose devices answer late. Set while no request runs.
class ScopedReplyTiming {
 public:
  explicit ScopedReplyTiming(const ReplyTiming& timing) : previous_(CurrentReplyTiming()) {
    SetReplyTiming(timing);
  }
  ~ScopedReplyTiming() { SetReplyTiming(previous_); }
  ScopedReplyTiming(const ScopedReplyTiming&) = delete;
  ScopedReplyTiming& operator=(const ScopedReplyTiming&) = delete;

 private:
  ReplyTiming previous_;
};

enum class LinkStart {
  kWithNetwork,  // the link starts after the devices and closes before them
  kEachTest,     // a network shared by a suite; the link is opened and closed around each test
  kNone,         // no link in this process (a child process runs its own)
};

struct NetworkOptions {
  int tx = 2;
  int rx = 3;
  uint32_t seed = 1;
  int upgradeBusyMs = 600;
  // Faults devices start with, by simulator index; a suite's network returns to them before
  // each test.
  std::map<size_t, devsim::DeviceFaults> faults = {};
  LinkStart link = LinkStart::kWithNetwork;
  // The reply timing the link starts with (the devices' own by default).
  ReplyTiming reply = {};
};

// The devices and, by the options, the link. Closing it closes the link and stops the devices.
class SimNetwork {
 public:
  static std::unique_ptr<SimNetwork> Start(NetworkOptions options, std::string* error) {
    auto net = std::make_unique<SimNetwork>(std::move(options));
    SetQuietDumps(true);
    ResetProcess();
    devsim::SimulatorConfig config;
    config.txCount = net->options_.tx;
    config.rxCount = net->options_.rx;
    config.seed = net->options_.seed;
    config.upgradeBusyMs = net->options_.upgradeBusyMs;
    config.log = [n = net.get()](std::string_view line) {
      std::lock_guard lock(n->logMutex_);
      n->log_.append(line);
    };
    net->sim_ = devsim::Simulator::Start(config, error);
    if (!net->sim_) return nullptr;
    net->RestoreFaults();
    if (net->options_.link == LinkStart::kWithNetwork) net->StartLink();
    return net;
  }
  // Use Start().
  explicit SimNetwork(NetworkOptions options) : options_(std::move(options)) {}
  ~SimNetwork() {
    StopLink();
    sim_.reset();
    SetQuietDumps(false);
  }
  SimNetwork(const SimNetwork&) = delete;
  SimNetwork& operator=(const SimNetwork&) = delete;

  const NetworkOptions& options() const { return options_; }
  devsim::Simulator& Sim() const { return *sim_; }

  // The console's link on 127.0.0.1/8, on a clean process state.
  void StartLink() {
    ResetProcess();
    StartLinkWithAddress(kConsoleIp, kConsoleMask, options_.reply);
    linkUp_ = true;
  }
  // Closes the link and forgets what it learned (addresses, reply assemblies, registry).
  void StopLink() {
    if (!linkUp_) return;
    ResetProcess();
    linkUp_ = false;
  }
  // Each device's faults as the options give them; the request log emptied.
  void RestoreFaults() {
    for (size_t i = 0; i < sim_->DeviceCount(); ++i) {
      const auto it = options_.faults.find(i);
      sim_->SetFaults(i, it == options_.faults.end() ? devsim::DeviceFaults{} : it->second);
    }
    sim_->ClearRequests();
  }

  // The simulator's own diagnostics (malformed requests, failed sends).
  std::string SimulatorLog() const {
    std::lock_guard lock(logMutex_);
    return log_;
  }

 private:
  // The one place that resets the process for the next test.
  static void ResetProcess() { ResetProcessStateForTests(); }

  NetworkOptions options_;
  // Declared before the simulator, whose threads write into it.
  mutable std::mutex logMutex_;
  std::string log_;
  std::unique_ptr<devsim::Simulator> sim_;
  bool linkUp_ = false;
};

// The fixture. By default each test gets a network of its own, made from Options(); a suite
// that shares one calls StartSuiteNetwork() from SetUpTestSuite() and StopSuiteNetwork() from
// TearDownTestSuite().
class SimNetworkTest : public ::testing::Test {
 public:
  static void StartSuiteNetwork(const NetworkOptions& options) {
    SetLogSink([](std::string_view) {});  // the suite's own start-up and close-down lines
    std::string error;
    network_ = SimNetwork::Start(options, &error);
    suite_ = true;  // a network that did not start fails each test rather than being replaced
    ASSERT_NE(network_, nullptr) << error;
  }
  static void StopSuiteNetwork() {
    SetLogSink([](std::string_view) {});
    network_.reset();
    suite_ = false;
    SetLogSink(nullptr);
  }

  static devsim::Simulator& Sim() { return network_->Sim(); }
  static Ipv4 Address(size_t device) { return Sim().Device(device).address; }
  static MacAddress Mac(size_t device) { return Sim().Device(device).mac; }
  static std::string SimulatorLog() { return network_->SimulatorLog(); }

  // The requests `device` took in with identifier `id`, in arrival order.
  static std::vector<devsim::ReceivedRequest> RequestsTo(size_t device, int32_t id) {
    std::vector<devsim::ReceivedRequest> out;
    for (auto& r : Sim().Requests()) {
      if (r.device == device && r.commandId == id) out.push_back(std::move(r));
    }
    return out;
  }
  // The identifiers of the requests `device` took in, in order, over TCP or UDP.
  static std::vector<int32_t> RequestIds(size_t device, bool tcp) {
    std::vector<int32_t> ids;
    for (const auto& r : Sim().Requests()) {
      if (r.device == device && r.tcp == tcp) ids.push_back(r.commandId);
    }
    return ids;
  }

 protected:
  virtual NetworkOptions Options() const { return {}; }

  void SetUp() override {
    if (!suite_) {
      std::string error;
      network_ = SimNetwork::Start(Options(), &error);
      ASSERT_NE(network_, nullptr) << error;
    }
    ASSERT_NE(network_, nullptr);
    if (suite_) network_->RestoreFaults();
    if (network_->options().link == LinkStart::kEachTest) network_->StartLink();
    log_.Clear();
  }

  void TearDown() override {
    if (network_ && network_->options().link == LinkStart::kEachTest) network_->StopLink();
    if (!suite_) network_.reset();
    testFolder_.reset();
  }

  // Unicast request over TCP to `device`; the reply value lands in `reply`.
  static int Unicast(size_t device, int32_t id, const Bytes& value, CommandSet& reply) {
    reply = CommandSet{};
    return SendCommand(Address(device), Request(id, value), reply, id + 1);
  }
  // Broadcast request over UDP to everyone.
  static int Broadcast(int32_t id, const Bytes& value, CommandSet& reply) {
    reply = CommandSet{};
    return SendBroadcastCommand(kEveryone, Request(id, value), reply, id + 1, false);
  }

  // The path of `name` in a folder of the test's own (one slash, as a file dialog gives it
  // back), nothing written; the folder and what the test wrote in it go at the end of the test.
  std::string TempPath(const std::string& name) {
    if (!testFolder_) testFolder_.emplace();
    return testFolder_->File(name);
  }
  // A file of the test's own, as TempPath names it.
  std::string WriteFile(const std::string& name, const Bytes& bytes) {
    std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // The console's log lines during the test.
  LogCapture log_;

 private:
  static inline std::unique_ptr<SimNetwork> network_;
  static inline bool suite_ = false;
  std::optional<TempFolder> testFolder_;
};

// The small network most tests use: 2 transmitters (indices 0, 1) and 3 receivers (2 to 4),
// a network per test with the link in this process.
class SmallNetworkTest : public SimNetworkTest {
 protected:
  static constexpr int kTx = 2;
  static constexpr int kRx = 3;
  NetworkOptions Options() const override {
    return {.tx = kTx, .rx = kRx, .seed = 7, .upgradeBusyMs = 300};
  }
};

}  // namespace lumetra::testing
