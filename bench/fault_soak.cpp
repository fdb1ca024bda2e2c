// Fault soak: simulated devices with random faults and requests of every kind through the
// core, one at a time as the console makes them (broadcast sets, unicast gets and sets of
// both families, scans, small firmware transfers). Prints the outcomes by kind and each
// kind's longest wait beside its limit. Exit status 1 when a request waited past its limit
// or was reported as a success although its device sent no answer. Run it under ASan (see
// scripts/fault-soak.sh), which adds the crash and leak checks.
//
// fault_soak [--devices N] [--requests N] [--seed S] [--faulty PERCENT] [--allowance MS]
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/soak_faults.h"
#include "devsim/simulator.h"
#include "discovery/registry.h"
#include "discovery/scan.h"
#include "link/link.h"
#include "link/log.h"
#include "protocol/broadcast_commands.h"
#include "protocol/unicast_common.h"
#include "protocol/unicast_rx.h"
#include "protocol/unicast_tx.h"
#include "startup/link_startup.h"
#include "tests/support/process_reset.h"
#include "upgrade/firmware_transfer.h"

namespace lumetra::bench {
namespace {

using Clock = std::chrono::steady_clock;
using devsim::Simulator;

// One exchange of the request engine waits at most two reply waits of 1 s and two pauses of
// 100 ms; a scan round ends 1 s after its last answer; the status queries of a transfer are
// 200 ms apart.
constexpr int kExchangeMs = 2 * 1000 + 2 * 100;
// Base of a scan's limit in Scan; the status pause below is charged once per status query in
// Firmware.
constexpr int kRoundIdleMs = 1000;
constexpr int kStatusPauseMs = 200;
constexpr int kUpgradeBusyMs = 100;
// The longest Answered polls for the mark. That polling comes after callEnd_ is taken, so it does
// not count as waiting time of the request.
constexpr int kAnswerMarkGraceMs = 300;

// The values index kKindNames, kKindWeights and the tallies, and Run casts a drawn index straight
// to a Kind, so the three lists must keep one order. kKinds is the number of kinds and stays last.
// The weights add up to 1000: of 10000 requests about 60 are scans and 120 are firmware transfers.
enum Kind { kBroadcastSet, kTxGet, kTxSet, kRxGet, kRxSet, kScan, kFirmware, kKinds };
constexpr const char* kKindNames[kKinds] = {"broadcast set",  "unicast Tx get", "unicast Tx set",
                                            "unicast Rx get", "unicast Rx set", "scan",
                                            "firmware"};
// Shares per thousand requests.
constexpr int kKindWeights[kKinds] = {262, 180, 180, 180, 180, 6, 12};

struct Options {
  int devices = 200;
  int requests = 10000;
  uint32_t seed = 1;
  int faultyPercent = 10;
  int allowanceMs = 500;  // scheduling slack on a loaded machine under ASan
  int rerollEvery = 250;  // every so many requests a few devices get new faults
};

// The longest wait and the worst margin can come from different requests, because limits differ
// within a kind. A transfer of 9000 ms under a limit of 20000 ms may be the longest, while one of
// 2500 ms under 2700 ms has the worst margin, -200 ms.
struct KindTally {
  int count = 0;
  std::map<std::string, int> outcomes;
  double longestMs = 0;
  double longestLimitMs = 0;  // the limit of the request that waited longest
  // Starts far below any real margin, so the first request replaces it even when it finished well
  // within its limit.
  double worstOverMs = -1e9;  // largest (wait - limit)
  int overLimit = 0;
  // Requests to a device without faults that still did not succeed. They are reported but do not
  // change the exit status; scans are left out.
  int healthyFailures = 0;
};

// What one request came to. limitMs is the bare limit worked out from the protocol's waits; Record
// adds the allowance.
struct Result {
  std::string outcome;
  bool falseSuccess = false;
  double limitMs = 0;
};

// Reads name and value pairs. An unknown name fails at once.
bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (name == "--devices") {
      o.devices = static_cast<int>(value);
    } else if (name == "--requests") {
      o.requests = static_cast<int>(value);
    } else if (name == "--seed") {
      o.seed = static_cast<uint32_t>(value);
    } else if (name == "--faulty") {
      o.faultyPercent = static_cast<int>(value);
    } else if (name == "--allowance") {
      o.allowanceMs = static_cast<int>(value);
    } else {
      return false;
    }
  }
  // With whole pairs argc is odd, counting the program name, so an option without its value is
  // refused here. Two devices are the least that give one transmitter and one receiver, and Pick
  // needs both lists to be non-empty.
  return argc % 2 == 1 && o.devices >= 2 && o.requests >= 0;
}

// Issues the requests one by one, judges each and keeps the tallies. The draws made here come from
// one generator and none depends on a reply or on time, so a seed repeats the same order of kinds
// and devices.
class Soak {
 public:
  // profiles_ gets its full size first because Reroll writes into it by device index. Sorting the
  // indexes into tx_ and rx_ lets Issue pick a device of the right family directly.
  Soak(const Options& o, Simulator& sim) : o_(o), sim_(sim), rng_(o.seed) {
    profiles_.resize(sim.DeviceCount());
    for (size_t i = 0; i < sim.DeviceCount(); ++i) {
      (sim.Device(i).kind == devsim::kKindTx ? tx_ : rx_).push_back(i);
      Reroll(i);
    }
  }

  void Run() {
    std::discrete_distribution<int> pickKind(std::begin(kKindWeights), std::end(kKindWeights));
    for (int n = 1; n <= o_.requests; ++n) {
      // With the defaults this happens 40 times, for up to 4 devices each. Faults change between
      // requests and not during one, so the profile Record looks up is the one the request ran
      // under.
      if (n % o_.rerollEvery == 0) {
        for (int k = 0; k < 4; ++k) Reroll(Pick(sim_.DeviceCount()));
      }
      const Kind kind = static_cast<Kind>(pickKind(rng_));
      // Answered and Firmware read the simulator's request log as belonging to the current
      // request, so it has to be emptied before each one.
      sim_.ClearRequests();
      const auto start = Clock::now();
      size_t device = 0;
      Result r = Issue(kind, device);
      // Ends at callEnd_ rather than now, because Issue goes on after the core call: it may poll
      // for the answer mark or compare device lists, and that is not the console's waiting time.
      const double ms = std::chrono::duration<double, std::milli>(callEnd_ - start).count();
      Record(kind, device, r, ms);
      if (n % 1000 == 0) {
        std::fprintf(stderr, "fault-soak: %d requests done\n", n);
      }
    }
  }

  // Prints the tallies and returns the exit status: 0 when no request passed its limit and no
  // success was false, otherwise 1.
  int Report(double wallSeconds) const {
    int total = 0;
    int over = 0;
    int falseSuccesses = 0;
    std::printf("\nrequests by kind and outcome\n");
    for (int k = 0; k < kKinds; ++k) {
      const KindTally& t = tally_[k];
      total += t.count;
      over += t.overLimit;
      std::printf("  %-16s %6d", kKindNames[k], t.count);
      for (const auto& [outcome, count] : t.outcomes) {
        std::printf("  %s %d;", outcome.c_str(), count);
        // Matches the text Engine writes, so the two strings must stay the same or false successes
        // would no longer affect the exit status.
        if (outcome == "false success") falseSuccesses += count;
      }
      std::printf("  (healthy device not ok: %d)\n", t.healthyFailures);
    }
    std::printf("\nlongest wait by kind (limit of that request; largest excess over its limit)\n");
    for (int k = 0; k < kKinds; ++k) {
      const KindTally& t = tally_[k];
      // A kind that was never drawn has no wait to show, and its margin still holds the starting
      // value.
      if (t.count == 0) continue;
      // The margin is printed with its sign: a negative number is time left under the limit, a
      // positive one is time over it.
      std::printf("  %-16s %8.0f ms  (limit %8.0f ms; worst margin %+8.0f ms)%s\n", kKindNames[k],
                  t.longestMs, t.longestLimitMs, t.worstOverMs, t.overLimit ? "  OVER LIMIT" : "");
    }
    std::printf("\nfault profiles at the end:");
    std::map<std::string, int> profileCounts;
    for (const auto& p : profiles_) ++profileCounts[p.name];
    for (const auto& [name, count] : profileCounts) std::printf(" %s %d;", name.c_str(), count);
    std::printf("\n\nrequests %d, over their limit %d, false successes %d, wall time %.1f s\n",
                total, over, falseSuccesses, wallSeconds);
    for (const std::string& line : examples_) std::printf("  %s\n", line.c_str());
    std::fflush(stdout);
    return over == 0 && falseSuccesses == 0 ? 0 : 1;
  }

 private:
  // Both bounds are inclusive, so this yields 0 to n - 1. n must be at least 1, as 0 - 1 would
  // wrap to the largest size_t.
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  // Keeps the recorded profile and the faults set in the simulator in step. Record and Scan tell
  // healthy devices by the profile's name alone, so faults should not be set elsewhere.
  void Reroll(size_t device) {
    profiles_[device] = DrawFaultProfile(rng_, o_.faultyPercent);
    sim_.SetFaults(device, profiles_[device].faults);
  }

  // Whether the device sent an answer to a request taken in since the last ClearRequests.
  // The mark is set when the answer's last packet goes out, and the console may take an
  // earlier packet first (a duplicated answer sends its copy after the console closed the
  // first connection), so the mark gets a short grace.
  bool Answered(size_t device) const {
    const auto until = Clock::now() + std::chrono::milliseconds(kAnswerMarkGraceMs);
    for (;;) {
      // Looked at afresh on each poll, since the log can still change. Several entries may belong
      // to the device, and one answered entry is enough.
      bool taken = false;
      for (const auto& r : sim_.Requests()) {
        if (r.device != device) continue;
        if (r.answeredAt) return true;
        taken = true;
      }
      // When the device took no request in, there is no answer to wait for, so this returns at
      // once instead of using up the grace.
      if (!taken || Clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Judges a request that was a single exchange. The end time is taken before anything else
  // because Answered may take 300 ms more. A non-zero rc is merely "failed", which faults can
  // cause; an rc of 0 is believed only if the simulator's log shows an answer from that device.
  Result Engine(int rc, size_t device) {
    callEnd_ = Clock::now();
    Result r;
    r.limitMs = kExchangeMs;
    if (rc != 0) {
      r.outcome = "failed";
    } else if (!Answered(device)) {
      r.outcome = "false success";
      r.falseSuccess = true;
    } else {
      r.outcome = "ok";
    }
    return r;
  }

  // Makes one request of the given kind and reports through `device` which one it was for, as
  // Record needs its profile. Every path has to set callEnd_ right after the core call, or Run
  // would measure up to an earlier request's end.
  Result Issue(Kind kind, size_t& device) {
    // Broadcast sets go to this address and name their one target by MAC, so it is that device's
    // answer Engine looks for.
    const Ipv4 everyone = {255, 255, 255, 255};
    switch (kind) {
      case kBroadcastSet: {
        device = Pick(sim_.DeviceCount());
        const MacAddress mac = sim_.Device(device).mac;
        int rc = -1;
        switch (Between(0, 3)) {
          case 0:
            rc = IptvRxSetGroupId(everyone, static_cast<uint16_t>(Between(1, 999)), mac);
            break;
          case 1:
            rc = IptvRxSetDeviceId(everyone, static_cast<uint16_t>(Between(1, 250)), mac);
            break;
          case 2: {
            const std::string name = "soak " + std::to_string(Between(0, 99999));
            rc = IptvRxSetDeviceName(
                everyone, {reinterpret_cast<const uint8_t*>(name.data()), name.size()}, mac);
            break;
          }
          default:
            rc = IptvRxSetDhcpMode(everyone, Between(0, 1), mac);
        }
        return Engine(rc, device);
      }
      // Both families share the first three queries, which go through the Tx functions for
      // receivers too; just the last choice differs by family.
      case kTxGet:
      case kRxGet: {
        device = kind == kTxGet ? tx_[Pick(tx_.size())] : rx_[Pick(rx_.size())];
        const Ipv4 ip = sim_.Device(device).address;
        int rc = -1;
        switch (Between(0, 3)) {
          case 0: {
            uint16_t group = 0;
            rc = IptvTxGetGroup(ip, group);
            break;
          }
          case 1: {
            DeviceName name{};
            rc = IptvTxGetName(ip, name);
            break;
          }
          case 2: {
            IpSetup setup{};
            rc = IptvTxGetIpSetup(ip, setup);
            break;
          }
          default:
            if (kind == kTxGet) {
              uint16_t kbps = 0;
              rc = IptvTxGetVideoBitrate(ip, Between(0, 2), kbps);
            } else {
              int mode = 0;
              rc = IptvRxGetOsdMode(ip, mode);
            }
        }
        return Engine(rc, device);
      }
      // As with the gets, the group and baud rate calls are used for both families, and the last
      // choice is the family's own.
      case kTxSet:
      case kRxSet: {
        device = kind == kTxSet ? tx_[Pick(tx_.size())] : rx_[Pick(rx_.size())];
        const Ipv4 ip = sim_.Device(device).address;
        int rc = -1;
        switch (Between(0, 2)) {
          case 0:
            rc = IptvTxSetGroup(ip, static_cast<uint32_t>(Between(1, 999)));
            break;
          case 1:
            rc = IptvTxSetBaudrate(ip, Between(0, 1) ? 115200u : 9600u);
            break;
          default:
            rc = kind == kTxSet ? IptvTxSetVideoBitrate(ip, Between(0, 2),
                                                        static_cast<uint16_t>(Between(1000, 20000)))
                                : IptvRxSetOsdMode(ip, Between(0, 2));
        }
        return Engine(rc, device);
      }
      case kScan:
        return Scan(device);
      case kFirmware:
      default:
        return Firmware(device);
    }
  }

  // Scans from empty lists and counts the healthy devices that are missing afterwards.
  Result Scan(size_t& device) {
    // A scan has no single target. Index 0 merely gives Record a valid entry to read, and Record
    // leaves scans out of its healthy-device check for that reason.
    device = 0;
    // Without clearing, devices found by an earlier scan would still be listed and hide a miss in
    // this one.
    IptvClearDeviceArray(1);
    IptvClearDeviceArray(0);
    IptvScanDevices(2, 0);
    callEnd_ = Clock::now();
    DeviceArray txs, rxs;
    IptvGetDeviceArray(1, &txs);
    IptvGetDeviceArray(0, &rxs);
    int missing = 0;
    for (size_t i = 0; i < sim_.DeviceCount(); ++i) {
      // A device with faults may rightly stay silent, so its absence says nothing about the scan.
      if (profiles_[i].name != "healthy") continue;
      const MacAddress mac = sim_.Device(i).mac;
      const DeviceArray& list = sim_.Device(i).kind == devsim::kKindTx ? txs : rxs;
      // Searches the first entryCount items, the part of the array that is filled, and compares by
      // MAC.
      const bool listed = std::any_of(
          list.items.begin(), list.items.begin() + list.entryCount,
          [&](const DeviceInfo& d) { return std::equal(mac.begin(), mac.end(), d.macAddress); });
      if (!listed) ++missing;
    }
    Result r;
    r.limitMs = kRoundIdleMs + kMaxFaultDelayMs;
    // Missing devices show up in the outcome counts but do not raise the exit status; a scan can
    // do that through its wait alone.
    r.outcome = missing == 0 ? "every healthy device listed"
                             : "healthy devices missing (" + std::to_string(missing) + ")";
    return r;
  }

  // Sends a random image of 1 to 20000 bytes to one device and derives the limit afterwards from
  // the requests that device logged, since their number varies with the image and the device's
  // answers.
  Result Firmware(size_t& device) {
    device = Pick(sim_.DeviceCount());
    const bool tx = sim_.Device(device).kind == devsim::kKindTx;
    const Ipv4 ip = sim_.Device(device).address;
    std::vector<uint8_t> image(static_cast<size_t>(Between(1, 20000)));
    for (uint8_t& b : image) b = static_cast<uint8_t>(Between(0, 255));
    UpgradeProgress progress;
    tx ? IptvTxUpgradeFirmware(ip, Between(1, 2), image, progress)
       : IptvRxUpgradeFirmware(ip, image, progress);
    callEnd_ = Clock::now();
    // Every request of the transfer is bounded by one exchange; the status queries are
    // paused between.
    int chunks = 0;
    int statusQueries = 0;
    for (const auto& q : sim_.Requests()) {
      if (q.device != device) continue;
      if (q.commandId == kCmdFirmwareChunk) ++chunks;
      if (q.commandId == kCmdUpgradeStatus) ++statusQueries;
    }
    Result r;
    // 20 chunks and 5 status queries give 25 * 2200 + 5 * 200 = 56000 ms, to which Record adds the
    // allowance.
    r.limitMs =
        double(chunks + statusQueries) * kExchangeMs + double(statusQueries) * kStatusPauseMs;
    const int status = progress.upgradeStatus.load();
    static const std::map<int, const char*> names = {{2, "success"},
                                                     {3, "upgrade failed"},
                                                     {238, "chunk unanswered"},
                                                     {239, "status unanswered"},
                                                     {240, "refused 240"},
                                                     {241, "refused 241"},
                                                     {242, "refused 242"},
                                                     {243, "refused 243"},
                                                     {255, "refused 255"}};
    // A code outside the table keeps its number in the outcome, so it is tallied under a name of
    // its own. "success" is the one text here that Record counts as good.
    const auto it = names.find(status);
    r.outcome = it != names.end() ? it->second : "status " + std::to_string(status);
    return r;
  }

  // Adds one finished request to its kind's tally and keeps a line about it if something was
  // wrong.
  void Record(Kind kind, size_t device, const Result& r, double ms) {
    KindTally& t = tally_[kind];
    ++t.count;
    ++t.outcomes[r.outcome];
    // With the default allowance a single exchange may take 2200 + 500 = 2700 ms.
    const double limit = r.limitMs + o_.allowanceMs;
    if (ms > t.longestMs) {
      t.longestMs = ms;
      t.longestLimitMs = limit;
    }
    t.worstOverMs = std::max(t.worstOverMs, ms - limit);
    const bool healthy = profiles_[device].name == "healthy";
    // Compared by text, so these must match the outcomes written by Engine, Firmware and Scan.
    const bool good =
        r.outcome == "ok" || r.outcome == "success" || r.outcome == "every healthy device listed";
    if (healthy && !good && kind != kScan) ++t.healthyFailures;
    if (ms > limit || r.falseSuccess || (healthy && !good && kind != kScan)) {
      if (ms > limit) ++t.overLimit;
      // Keeps the first 20 cases, so a run with many failures still ends in a short report.
      // snprintf cuts a line that would not fit the buffer.
      if (examples_.size() < 20) {
        char line[256];
        std::snprintf(line, sizeof line, "%s to device %zu (%s): %s after %.0f ms (limit %.0f ms)",
                      kKindNames[kind], device, profiles_[device].name.c_str(), r.outcome.c_str(),
                      ms, limit);
        examples_.push_back(line);
      }
    }
  }

  const Options o_;
  // Not owned: the simulator has to outlive this object, which main ensures with an inner scope.
  Simulator& sim_;
  std::mt19937 rng_;
  // Indexed like the simulator's devices, as are the index values held in tx_ and rx_.
  std::vector<FaultProfile> profiles_;
  std::vector<size_t> tx_, rx_;
  std::array<KindTally, kKinds> tally_{};
  std::vector<std::string> examples_;
  Clock::time_point callEnd_{};  // when the core call of the current request returned
};

}  // namespace
}  // namespace lumetra::bench

// Sets up simulator and link, runs the soak and passes on its status. Exit status 2 means that the
// soak never began, through a bad option or a failed start, and so differs from the 1 of a soak
// that found something.
int main(int argc, char** argv) {
  using namespace lumetra;
  bench::Options options;
  if (!bench::ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: fault_soak [--devices N] [--requests N] [--seed S] [--faulty PERCENT] "
                 "[--allowance MS]\n");
    return 2;
  }
  devsim::SimulatorConfig config;
  // An odd count gives the extra device to the receivers: 201 devices become 100 Tx and 101 Rx.
  config.txCount = options.devices / 2;
  config.rxCount = options.devices - config.txCount;
  config.seed = options.seed;
  config.upgradeBusyMs = bench::kUpgradeBusyMs;
  // Firmware counts a transfer's chunks and status queries in this log, so it needs room for all
  // the entries of one request; Run empties it before the next.
  config.requestLogLimit = 4096;
  config.log = [](std::string_view) {};  // malformed-request notes are expected here
  std::string error;
  auto sim = devsim::Simulator::Start(config, &error);
  if (!sim) {
    std::fprintf(stderr, "fault-soak: %s\n", error.c_str());
    return 2;
  }
  SetQuietDumps(true);
  SetLogSink([](std::string_view) {});  // the console's per-request log lines
  IptvCreateDeviceInfoDb();
  StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
  // Known once the link has been started. Going on regardless would fill the report with failures
  // that have nothing to do with the injected faults.
  if (!LinkReplyPortProblem().empty()) {
    std::fprintf(stderr, "fault-soak: %s\n", LinkReplyPortProblem().c_str());
    return 2;
  }
  std::printf("fault soak: %d devices (%d Tx, %d Rx), %d requests, seed %u, %d%% faulty\n",
              options.devices, config.txCount, config.rxCount, options.requests, options.seed,
              options.faultyPercent);
  std::fflush(stdout);

  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  {
    // The scope ends the Soak, which refers to the simulator, before the teardown below.
    bench::Soak soak(options, *sim);
    soak.Run();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    status = soak.Report(wall);
  }
  // The silent log sink stays in place until the reset is done, so whatever that logs does not end
  // up in the output. The simulator goes last, once the console side has been reset.
  ResetProcessStateForTests();
  SetLogSink(nullptr);
  sim.reset();
  return status;
}
