// import FILE: the site file checked whole (nothing is sent from a file that fails a check), a
// scan, the devices matched by hardware address and checked against the file (a device whose
// kind differs, or a name that cannot be sent whole, stops the import before anything is
// sent), then device after device in the file's order: its settings read, every difference
// per field (old -> new) and without --dry-run their sending in the console's ways: names,
// group and device identifiers as the scan page's Update sends them, setup fields as a setup
// page's Update sends them, address settings as the Setup IP dialog sends them, last because a
// new address makes the device reboot. Each device's lines are printed when it is done (on a
// terminal a count of the devices done stays below them); Ctrl-C stops after the device in
// progress, with the summary of what was done. Devices of the file that the scan did not find
// are listed and left alone. The address policy holds for the whole file (no two devices given
// one address), after the scan for every new address before anything is sent, and for each
// device's address settings again once they are read, before that device is sent anything.
#include <cstdio>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "cli/address_check.h"
#include "cli/commands.h"
#include "cli/interrupt_flag.h"
#include "cli/json_text.h"
#include "cli/progress_line.h"
#include "cli/request_outcome.h"
#include "cli/session.h"
#include "link/ipv4.h"
#include "operations/site_export.h"
#include "operations/site_import.h"
#include "site/site_file.h"

namespace lumetra::cli {
namespace {

using operations::DeviceImport;
using operations::ImportLine;
using operations::ImportOutcomeName;

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string Heading(const DeviceImport& r) {
  return FormatMac(r.found->mac) + " " + site::KindName(r.found->kind) + " (" +
         FormatIpv4(r.where->ip) + ")";
}

std::string DeviceLines(const DeviceImport& r, bool dryRun) {
  if (r.lines.empty()) {
    return Heading(r) + ": " + (r.readFailed ? "settings unreadable" : "unchanged") + "\n";
  }
  std::string out = Heading(r) + ":\n";
  for (const ImportLine& l : r.lines) {
    const bool quoted = l.group.empty() && l.change.field == "name";
    out += "  " + l.group + l.change.field + ": " +
           (quoted ? Quoted(l.change.before) : l.change.before) + " -> " +
           (quoted ? Quoted(l.change.after) : l.change.after);
    if (!dryRun) out += "  " + std::string(ImportOutcomeName(l.outcome));
    out += "\n";
  }
  if (std::any_of(r.lines.begin(), r.lines.end(), [](const ImportLine& l) {
        return l.group == "address." && l.change.field != "dhcp";
      })) {
    out += "  (address settings go last: a new address makes the device reboot)\n";
  }
  return out;
}

Json DeviceJson(const DeviceImport& r) {
  Json changes = Json::array();
  for (const ImportLine& l : r.lines) {
    changes.push_back({{"field", l.group + l.change.field},
                       {"before", l.change.before},
                       {"after", l.change.after},
                       {"outcome", ImportOutcomeName(l.outcome)}});
  }
  return {{"mac", FormatMac(r.found->mac)},
          {"kind", site::KindName(r.found->kind)},
          {"ip", FormatIpv4(r.where->ip)},
          {"result", r.Result()},
          {"changes", std::move(changes)}};
}

}  // namespace

int RunImport(const GlobalOptions& options, const ImportArgs& args) {
  const auto text = ReadWholeFile(args.file);
  if (!text) {
    Complain("cannot read " + args.file, error_code::kFile);
    return kExitUsage;
  }
  std::string error;
  const auto wanted = site::ReadSiteFile(*text, &error);
  if (!wanted) {
    Complain(args.file + ": " + error + "; nothing was sent", error_code::kInput);
    return kExitUsage;
  }
  if (const auto clash = operations::CheckFileAddresses(*wanted)) {
    Complain(args.file + ": " + RefusalText(*clash), error_code::kAddressRefused);
    return kExitUsage;
  }

  return WithLink(options, [&] {
    const InterruptFlag interrupt;
    operations::FoundSite found = operations::ScanSite(args.seconds);
    // List fields only so far; each device's other settings are read when its turn comes. A
    // new address is checked before anything is sent: by its record's rules and against the
    // other devices of the scan.
    const std::vector<ScannedDevice> scan = ScannedDevices();
    const operations::ImportPlan plan = operations::PlanImport(found, *wanted, scan, args.force);
    if (!plan.contradictions.empty()) {
      for (const std::string& c : plan.contradictions)
        Complain(args.file + ": " + c, error_code::kInput);
      Complain("the file does not fit the devices found; nothing was sent", error_code::kInput);
      return kExitUsage;
    }
    if (const auto& refused = plan.refused) {
      Complain(args.file + ": " + FormatMac(refused->mac) + ": " + RefusalText(refused->refusal),
               error_code::kAddressRefused);
      return kExitUsage;
    }
    if (interrupt.Raised()) {
      Complain("interrupted during the scan; nothing was sent", error_code::kInterrupted);
      return kExitDevice;
    }

    const site::SiteComparison& comparison = plan.comparison;
    const size_t total = comparison.matched.size();
    ProgressLine progress(stderr, StandardErrorIsTerminal(), "import", total, "devices");
    const auto emit = [&](const std::string& out) {
      progress.Clear();
      Print(out);
      std::fflush(stdout);
    };
    if (options.json) {
      emit("{\"dryRun\":" + std::string(args.dryRun ? "true" : "false") + ",\"devices\":[");
    } else if (args.dryRun && !Quiet()) {
      emit("Dry run: nothing is sent.\n");
    }

    operations::ImportRun run;
    run.dryRun = args.dryRun;
    run.force = args.force;
    run.requestFailed = [](const std::string& request, const std::string& target) {
      ComplainRequest(request, target);
    };
    run.problem = [](const std::string& message) { Complain(message); };
    run.refused = [](const MacAddress& mac, const AddressRefusal& refusal) {
      Complain(FormatMac(mac) + ": " + RefusalText(refusal), error_code::kAddressRefused);
    };
    run.stop = [&] { return interrupt.Raised(); };
    run.progress = [&](size_t done) { progress.Show(done); };
    size_t shown = 0;
    run.done = [&](const DeviceImport& r) {
      emit(options.json ? (shown == 0 ? "\n" : ",\n") + JsonText(DeviceJson(r))
                        : DeviceLines(r, args.dryRun));
      ++shown;
    };
    const operations::ImportCounts counts = operations::ImportDevices(found, comparison, scan, run);
    const size_t done = counts.done, changed = counts.changed, unchanged = counts.unchanged,
                 failed = counts.failed;
    progress.Clear();
    const size_t notGoneThrough = total - done;
    if (notGoneThrough > 0) {
      Complain("interrupted: stopped after " + std::to_string(done) + " of " +
                   std::to_string(total) + " devices; nothing was sent to the other " +
                   std::to_string(notGoneThrough),
               error_code::kInterrupted);
    }

    if (options.json) {
      std::string tail;
      for (const site::SiteDevice* d : comparison.missing) {
        const Json absent = {
            {"mac", FormatMac(d->mac)}, {"kind", site::KindName(d->kind)}, {"result", "absent"}};
        tail += (done == 0 && tail.empty() ? "\n" : ",\n") + JsonText(absent);
      }
      Json extra = Json::array();
      for (const site::SiteDevice* d : comparison.extra) extra.push_back(FormatMac(d->mac));
      tail += "\n],\"notInFile\":" + JsonText(extra) +
              ",\"interrupted\":" + (notGoneThrough > 0 ? "true" : "false") + "}\n";
      emit(tail);
    } else {
      std::string out;
      for (const site::SiteDevice* d : comparison.missing) {
        out += FormatMac(d->mac) + " " + site::KindName(d->kind) +
               ": in the file, not found by the scan (nothing sent)\n";
      }
      for (const site::SiteDevice* d : comparison.extra) {
        out += FormatMac(d->mac) + " " + site::KindName(d->kind) +
               ": found, not in the file (left alone)\n";
      }
      out += std::to_string(changed) + (args.dryRun ? " to change, " : " changed, ") +
             std::to_string(unchanged) + " unchanged, " + std::to_string(failed) + " failed, " +
             std::to_string(comparison.missing.size()) + " not found";
      if (notGoneThrough > 0) out += ", " + std::to_string(notGoneThrough) + " not gone through";
      emit(out + "\n");
    }
    return failed == 0 && notGoneThrough == 0 ? kExitOk : kExitDevice;
  });
}

}  // namespace lumetra::cli
