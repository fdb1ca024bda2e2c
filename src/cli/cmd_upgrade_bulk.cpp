// upgrade TARGET... | --all-tx | --all-rx: the same image to several devices, one after
// another. Each device gets one line on standard error when it is done; a summary table (or
// JSON) follows on standard output. Without --keep-going the first failure ends the run and
// the rest are listed as not attempted; an interrupt (Ctrl-C) stops the current device at its
// next chunk and ends the run the same way.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/device_lookup.h"
#include "cli/json_text.h"
#include "cli/progress_line.h"
#include "cli/session.h"
#include "cli/text_table.h"
#include "cli/upgrade_transfer.h"
#include "discovery/registry.h"
#include "link/ipv4.h"
#include "operations/scan_run.h"
#include "upgrade/upgrade_status.h"
#include "upgrade/upgrade_texts.h"

namespace lumetra::cli {
namespace {

// One device of the run, filled in two steps: ResolveTargets sets the addresses, and the transfer
// loop sets attempted and status. While attempted is false, status is just its initial 0 and must
// not be read as a result.
struct Target {
  Ipv4 ip{};
  std::optional<MacAddress> mac;  // known when a scan found the device
  bool attempted = false;
  int32_t status = 0;
};

const char* kNotAttempted = "not attempted";

// The devices to upgrade in the order given (the --all-* lists after the named ones), each
// address once. nullopt with a message when a hardware address was not found.
std::optional<std::vector<Target>> ResolveTargets(const UpgradeArgs& args, std::string* error) {
  const bool needsScan = args.allTx || args.allRx ||
                         std::any_of(args.targets.begin(), args.targets.end(),
                                     [](auto& t) { return std::holds_alternative<MacAddress>(t); });
  DeviceArray tx, rx;
  if (needsScan) {
    ClearAndScan(args.seconds * 1000);
    IptvGetDeviceArray(1, &tx);
    IptvGetDeviceArray(0, &rx);
  }
  std::vector<Target> out;
  const auto add = [&](const Ipv4& ip, std::optional<MacAddress> mac) {
    if (std::any_of(out.begin(), out.end(), [&](const Target& t) { return t.ip == ip; })) return;
    out.push_back({ip, mac});
  };
  for (const UpgradeTarget& t : args.targets) {
    // Without a scan (addresses only) an address goes as it is, its MAC unknown.
    const auto found = needsScan ? FindInRegistry(t) : std::nullopt;
    if (const auto* ip = std::get_if<Ipv4>(&t)) {
      add(*ip, found ? std::optional(found->mac) : std::nullopt);
      continue;
    }
    const MacAddress& mac = std::get<MacAddress>(t);
    if (!found) {
      *error = "no device with the hardware address " + FormatMac(mac) +
               " answered the scan; nothing was sent";
      return std::nullopt;
    }
    add(found->ip, mac);
  }
  if (args.allTx) {
    for (const DeviceInfo& d : tx.items) add(d.Ip(), d.Mac());
  }
  if (args.allRx) {
    for (const DeviceInfo& d : rx.items) add(d.Ip(), d.Mac());
  }
  if (out.empty()) {
    *error = "the scan found no device to upgrade";
    return std::nullopt;
  }
  return out;
}

// The attempted flag has to be asked first, otherwise the initial status 0 of a skipped device
// would be turned into a result text.
std::string ResultOf(const Target& t) {
  return t.attempted ? UpgradeResultText(t.status) : kNotAttempted;
}

std::string MacText(const Target& t) {
  return t.mac ? FormatMac(*t.mac) : "-";
}

}  // namespace

int RunUpgradeOfMany(const GlobalOptions& options, const UpgradeArgs& args,
                     const std::vector<uint8_t>& image) {
  InterruptCatcher interrupts;
  return WithLink(options, [&] {
    std::string error;
    auto resolved = ResolveTargets(args, &error);
    if (!resolved) {
      Complain(error, error_code::kNotFound);
      return kExitDevice;
    }
    std::vector<Target>& targets = *resolved;
    const size_t total = targets.size();

    ProgressLine progress(stderr, StandardErrorIsTerminal(), "upgrade", total, "devices");
    std::vector<Ipv4> addresses;
    for (const Target& t : targets) addresses.push_back(t.ip);
    TransferWatch watch;
    watch.interrupted = [&](size_t i) {
      Complain("interrupted: stopping the upgrade of " + FormatIpv4(targets[i].ip) +
                   "; the devices after it are not attempted",
               error_code::kInterrupted);
    };
    operations::UpgradeRunOptions run;
    run.kind = args.kind;
    run.keepGoing = args.keepGoing;
    run.starting = [&](size_t i) { progress.Show(i); };
    run.finished = [&](size_t i, const operations::DeviceUpgrade& r) {
      Target& t = targets[i];
      t.attempted = true;
      t.status = r.status;
      const std::string counter = "[" + std::to_string(i + 1) + "/" + std::to_string(total) + "] ";
      Note(counter + FormatIpv4(t.ip) + " " + MacText(t) + ": " + UpgradeResultText(r.status));
      if (r.status != kUpgradeSucceeded) {
        Complain(UpgradeFailure(r.status, r.uploadPosition, t.ip, StatusRequestOf(args.kind)));
      }
    };
    TransferFirmware(addresses, image, run, interrupts, watch);

    progress.Clear();
    size_t upgraded = 0, failed = 0, skipped = 0;
    for (const Target& t : targets) {
      if (!t.attempted) {
        ++skipped;
      } else if (t.status == kUpgradeSucceeded) {
        ++upgraded;
      } else {
        ++failed;
      }
    }
    if (options.json) {
      Json devices = Json::array();
      for (const Target& t : targets) {
        Json d = {{"ip", FormatIpv4(t.ip)},
                  {"mac", t.mac ? Json(FormatMac(*t.mac)) : Json(nullptr)},
                  {"attempted", t.attempted},
                  {"result", ResultOf(t)}};
        if (t.attempted) d["status"] = t.status;
        devices.push_back(std::move(d));
      }
      const Json doc = {{"file", args.file},
                        {"bytes", static_cast<int64_t>(image.size())},
                        {"devices", std::move(devices)},
                        {"upgraded", upgraded},
                        {"failed", failed},
                        {"notAttempted", skipped}};
      Print(JsonText(doc) + "\n");
    } else {
      TextTable table;
      table.AddRow({"ip", "mac", "result"});
      for (const Target& t : targets) table.AddRow({FormatIpv4(t.ip), MacText(t), ResultOf(t)});
      Print(table.Render() + std::to_string(upgraded) + " upgraded, " + std::to_string(failed) +
            " failed, " + std::to_string(skipped) + " not attempted\n");
    }
    return failed == 0 && skipped == 0 ? kExitOk : kExitDevice;
  });
}

}  // namespace lumetra::cli
