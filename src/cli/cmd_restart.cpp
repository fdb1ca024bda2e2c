// reboot, factory-reset: the request by hardware address (the device found by a scan when it
// is named by its address), and with --wait the wait until it answers again at the address the
// scan found it at: a countdown while it restarts, then a look a second, bounded. Ctrl-C stops
// the wait (exit 1); what was sent stays sent.
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "cli/commands.h"
#include "cli/device_lookup.h"
#include "cli/interrupt_flag.h"
#include "cli/json_text.h"
#include "cli/request_outcome.h"
#include "cli/session.h"
#include "cli/text_table.h"
#include "operations/device_restart.h"

namespace lumetra::cli {
namespace {

using operations::Restart;
using operations::WaitEnd;

// How often a sleeping wait looks at Ctrl-C.
constexpr auto kInterruptSlice = std::chrono::milliseconds(50);

// The whole wait in seconds at most: the countdown and the looks, a second each.
constexpr int kWaitSeconds = operations::kRestartCountdown + 1 + operations::kResetLooks;

// Ctrl-C only stops the wait from here on: before the request it ends the run as ever.
WaitEnd WaitUntilBack(const Ipv4& ip) {
  const InterruptFlag interrupt;
  operations::RestartWait wait;
  wait.countdown = operations::kRestartCountdown;
  wait.looks = operations::kResetLooks;
  wait.sleep = [&](std::chrono::milliseconds unit) {
    const auto end = std::chrono::steady_clock::now() + unit;
    while (!interrupt.Raised()) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= end) return true;
      std::this_thread::sleep_for(
          std::min<std::chrono::steady_clock::duration>(kInterruptSlice, end - now));
    }
    return false;
  };
  wait.progress = [&](operations::WaitStep, int) { return !interrupt.Raised(); };
  return operations::WaitForRestart(ip, wait);
}

int RunRestart(const GlobalOptions& options, const DeviceRef& device, int seconds, bool wait,
               Restart what) {
  return WithLink(options, [&]() -> int {
    const char* request = operations::RestartRequestName(what);
    // The wait needs the device's address: a scan finds it whichever way it was named.
    std::optional<Ipv4> ip;
    MacAddress mac{};
    if (wait) {
      const auto found = FindByScan(device, seconds);
      if (!found) return kExitDevice;
      ip = found->ip;
      mac = found->mac;
    } else {
      const auto found = MacOf(device, seconds);
      if (!found) return kExitDevice;
      mac = *found;
    }
    FindDeviceByMac(mac);
    if (!operations::SendRestart(what, mac)) {
      ComplainRequest(request, FormatMac(mac));
      return kExitDevice;
    }
    std::optional<WaitEnd> end;
    if (ip) {
      Note("waiting for " + FormatIpv4(*ip) + " to answer again (at most " +
           std::to_string(kWaitSeconds) + " s)");
      end = WaitUntilBack(*ip);
    }
    const bool back = end == WaitEnd::kBack;
    if (options.json) {
      Json doc = {{"mac", FormatMac(mac)}, {"request", request}};
      if (ip) {
        doc["ip"] = FormatIpv4(*ip);
        doc["back"] = back;
      }
      Print(JsonText(doc) + "\n");
    } else {
      TextTable t;
      t.AddRow({"mac", FormatMac(mac)});
      t.AddRow({"request", request});
      if (ip) {
        t.AddRow({"ip", FormatIpv4(*ip)});
        t.AddRow({"back", back ? "yes" : "no"});
      }
      Print(t.Render());
    }
    if (!end || back) return kExitOk;
    if (end == WaitEnd::kStopped) {
      Complain("interrupted: stopped waiting for " + FormatIpv4(*ip) + " (the " +
                   operations::RestartText(what) + " was sent)",
               error_code::kInterrupted);
    } else {
      Complain(FormatIpv4(*ip) + " did not answer again within " + std::to_string(kWaitSeconds) +
                   " s (it may have come back at another address: scan)",
               error_code::kNoAnswer);
    }
    return kExitDevice;
  });
}

}  // namespace

int RunReboot(const GlobalOptions& options, const RebootArgs& a) {
  return RunRestart(options, a.device, a.seconds, a.wait, Restart::kReboot);
}

int RunFactoryReset(const GlobalOptions& options, const FactoryResetArgs& a) {
  return RunRestart(options, a.device, a.seconds, a.wait, Restart::kFactoryReset);
}

}  // namespace lumetra::cli
