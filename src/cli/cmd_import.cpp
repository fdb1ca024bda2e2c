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
#include "cli/site_read.h"
#include "cli/text_values.h"
#include "discovery/registry.h"
#include "modes/device_row.h"
#include "modes/list_update.h"
#include "modes/mode_apply.h"
#include "operations/address_update.h"
#include "operations/setup_update.h"
#include "site/site_file.h"

namespace lumetra::cli {
namespace {

enum class Outcome { kPending, kSent, kFailed, kNotSent };

const char* OutcomeName(Outcome o) {
  switch (o) {
    case Outcome::kSent:
      return "sent";
    case Outcome::kFailed:
      return "failed";
    default:
      return "not sent";
  }
}

// One difference and what became of it.
struct Line {
  std::string group;  // "", "setup.", "address."
  site::FieldChange change;
  Outcome outcome = Outcome::kPending;
};

struct DeviceReport {
  const site::SiteDevice* found = nullptr;
  const site::SiteDevice* wanted = nullptr;
  const FoundDevice* where = nullptr;
  std::vector<Line> lines;
  bool readFailed = false;

  bool Failed() const {
    if (readFailed) return true;
    for (const Line& l : lines) {
      if (l.outcome == Outcome::kFailed) return true;
    }
    return false;
  }
  const char* Result() const {
    if (Failed()) return "failed";
    return lines.empty() ? "unchanged" : "changed";
  }
};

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

// The registry's lists as the scan left them, which the list update compares with and writes
// its successes back to.
struct ListCopies {
  DeviceArray list[2];  // [tx]
  ListCopies() {
    IptvGetDeviceArray(0, &list[0]);
    IptvGetDeviceArray(1, &list[1]);
  }
};

// Name, group and device identifier of one device, through the list update; each line gets
// what the update reports for its field.
void SendListFields(DeviceReport& r, ListCopies& lists) {
  const bool anyList =
      std::any_of(r.lines.begin(), r.lines.end(), [](const Line& l) { return l.group.empty(); });
  if (!anyList) return;
  DeviceInfo info;
  const MacAddress mac = r.wanted->mac;
  std::copy(mac.begin(), mac.end(), info.macAddress);
  const int tx = r.found->kind == DeviceFamily::kTx ? 1 : 0;
  const std::vector<DeviceRow> rows = {{std::to_string(r.wanted->deviceId), r.wanted->name.Bytes(),
                                        std::to_string(r.wanted->groupId), MacHex(info)}};
  ListUpdateOptions update;
  update.observer.field = [&](int, int, int, UpdateField field, FieldOutcome outcome) {
    for (Line& l : r.lines) {
      if (!l.group.empty() || l.change.field != UpdateFieldName(field)) continue;
      // A device listed twice is sent to twice; one failure makes the line failed.
      if (outcome == FieldOutcome::kFailed) l.outcome = Outcome::kFailed;
      if (outcome == FieldOutcome::kSent && l.outcome != Outcome::kFailed) {
        l.outcome = Outcome::kSent;
      }
    }
  };
  UpdateDeviceList(tx, rows, lists.list[tx], update);
}

// The setup fields of one device, in the page's Update order; it stops at the first failure.
void SendSetupFields(DeviceReport& r) {
  std::vector<std::string> assignments;
  for (const Line& l : r.lines) {
    if (l.group == "setup.") assignments.push_back(l.change.field + "=" + l.change.after);
  }
  if (assignments.empty()) return;
  std::string error;
  const auto change =
      ParseSetupAssignments(r.found->kind, assignments, &error, ValueRange::kDevice);
  if (!change) {  // checked when the file was read
    Complain("setup of " + FormatMac(r.found->mac) + ": " + error);
    return;
  }
  const operations::ApplyResult result =
      operations::ApplySetupChange(r.found->kind, r.where->ip, *change);
  for (Line& l : r.lines) {
    if (l.group != "setup.") continue;
    for (const operations::AppliedRequest& a : result.applied) {
      if (std::find(a.fields.begin(), a.fields.end(), l.change.field) != a.fields.end()) {
        l.outcome = Outcome::kSent;
      }
    }
    if (l.outcome == Outcome::kPending && result.failedRequest) l.outcome = Outcome::kFailed;
  }
  if (result.failedRequest) {
    Complain(*result.failedRequest + " failed for " + FormatIpv4(r.where->ip) +
             "; the setup fields after it were not sent");
  }
}

bool ChangesAddress(const DeviceReport& r) {
  return std::any_of(r.lines.begin(), r.lines.end(),
                     [](const Line& l) { return l.group == "address."; });
}

operations::AddressRecord RecordOf(const site::AddressSettings& a) {
  return operations::AddressRecord{{a.ip, a.netmask, a.gateway}, a.dhcp ? 1 : 0};
}

// A device's change to the file's address settings, checked against the devices of the scan.
operations::AddressUpdate AddressUpdateOf(const DeviceReport& r,
                                          std::span<const ScannedDevice> scan, bool force) {
  operations::AddressUpdate update;
  update.mac = r.found->mac;
  update.current = RecordOf(*r.found->address);
  update.wanted = RecordOf(*r.wanted->address);
  update.force = force;
  update.scan = [scan] { return std::vector<ScannedDevice>(scan.begin(), scan.end()); };
  return update;
}

// The address policy on a device's new address settings, against the devices of the scan.
std::optional<AddressRefusal> CheckAddress(const DeviceReport& r,
                                           std::span<const ScannedDevice> scan, bool force) {
  if (!ChangesAddress(r)) return std::nullopt;
  return operations::CheckAddressUpdate(AddressUpdateOf(r, scan, force));
}

void SendAddress(DeviceReport& r, std::span<const ScannedDevice> scan, bool force) {
  if (!ChangesAddress(r)) return;
  operations::AddressUpdate update = AddressUpdateOf(r, scan, force);
  const std::string target = FormatMac(r.found->mac);
  update.onStep = [&](const operations::AddressStepResult& step) {
    if (!step.ok) ComplainRequest(operations::AddressRequestName(step.step), target);
  };
  const operations::AddressUpdateOutcome out = operations::UpdateAddress(update);
  // Checked already before this device was sent anything; a refusal here sends nothing.
  const bool refused = out.refused.has_value();
  const bool recordFailed = refused || out.Failed(operations::AddressStep::kRecord);
  const bool dhcpFailed = refused || out.Failed(operations::AddressStep::kDhcp);
  for (Line& l : r.lines) {
    if (l.group != "address.") continue;
    const bool failed = l.change.field == "dhcp" ? dhcpFailed : recordFailed;
    l.outcome = failed ? Outcome::kFailed : Outcome::kSent;
  }
}

// One device of the file: its settings read, compared, checked against the address policy
// and (without a dry run) sent. A refused address sends the device nothing and fails it.
DeviceReport ImportDevice(site::SiteDevice& found, FoundDevice& where,
                          const site::SiteDevice& wanted, bool dryRun, ListCopies& lists,
                          std::span<const ScannedDevice> scan, bool force) {
  operations::ReadDeviceSettings(
      found, where, ReadWish{.address = wanted.address.has_value(), .setup = !wanted.setup.empty()},
      [](const std::string& request, const std::string& target) {
        ComplainRequest(request, target);
      });
  DeviceReport r;
  r.found = &found;
  r.wanted = &wanted;
  r.where = &where;
  r.readFailed = !where.failedReads.empty();
  const site::DeviceChanges changes = site::CompareDevice(found, wanted);
  for (const auto& c : changes.list) r.lines.push_back({"", c});
  for (const auto& c : changes.setup) r.lines.push_back({"setup.", c});
  for (const auto& c : changes.address) r.lines.push_back({"address.", c});
  if (const auto refusal = CheckAddress(r, scan, force)) {
    Complain(FormatMac(found.mac) + ": " + RefusalText(*refusal), error_code::kAddressRefused);
    for (Line& l : r.lines) l.outcome = Outcome::kFailed;
    return r;
  }
  if (!dryRun) {
    SendListFields(r, lists);
    SendSetupFields(r);
    // Last: a new address makes the device reboot.
    SendAddress(r, scan, force);
  }
  for (Line& l : r.lines) {
    if (l.outcome == Outcome::kPending) l.outcome = Outcome::kNotSent;
  }
  return r;
}

std::string Heading(const DeviceReport& r) {
  return FormatMac(r.found->mac) + " " + site::KindName(r.found->kind) + " (" +
         FormatIpv4(r.where->ip) + ")";
}

std::string DeviceLines(const DeviceReport& r, bool dryRun) {
  if (r.lines.empty()) {
    return Heading(r) + ": " + (r.readFailed ? "settings unreadable" : "unchanged") + "\n";
  }
  std::string out = Heading(r) + ":\n";
  for (const Line& l : r.lines) {
    const bool quoted = l.group.empty() && l.change.field == "name";
    out += "  " + l.group + l.change.field + ": " +
           (quoted ? Quoted(l.change.before) : l.change.before) + " -> " +
           (quoted ? Quoted(l.change.after) : l.change.after);
    if (!dryRun) out += "  " + std::string(OutcomeName(l.outcome));
    out += "\n";
  }
  if (std::any_of(r.lines.begin(), r.lines.end(), [](const Line& l) {
        return l.group == "address." && l.change.field != "dhcp";
      })) {
    out += "  (address settings go last: a new address makes the device reboot)\n";
  }
  return out;
}

Json DeviceJson(const DeviceReport& r) {
  Json changes = Json::array();
  for (const Line& l : r.lines) {
    changes.push_back({{"field", l.group + l.change.field},
                       {"before", l.change.before},
                       {"after", l.change.after},
                       {"outcome", OutcomeName(l.outcome)}});
  }
  return {{"mac", FormatMac(r.found->mac)},
          {"kind", site::KindName(r.found->kind)},
          {"ip", FormatIpv4(r.where->ip)},
          {"result", r.Result()},
          {"changes", std::move(changes)}};
}

// What the file says that the devices found contradict, each with the member's path: a kind
// other than the device's, a name that is not the device's and cannot be sent whole. Nothing
// is sent when there is any.
std::vector<std::string> Contradictions(const site::Site& wanted,
                                        const site::SiteComparison& comparison) {
  std::vector<std::string> out;
  for (const auto& m : comparison.matched) {
    const std::string at = "devices[" + std::to_string(m.wanted - wanted.devices.data()) + "]";
    if (m.wanted->kind != m.found->kind) {
      out.push_back(at + ".kind: \"" + site::KindName(m.wanted->kind) + "\" in the file, but " +
                    FormatMac(m.found->mac) + " is a " + site::KindName(m.found->kind) +
                    " (correct the kind, or take the device out of the file)");
    }
    const bool nameChanges =
        std::any_of(m.changes.list.begin(), m.changes.list.end(),
                    [](const site::FieldChange& c) { return c.field == "name"; });
    if (nameChanges && m.wanted->name.Bytes().size() > kDeviceNameSize) {
      out.push_back(at + ".name (" + FormatMac(m.found->mac) + "): \"" + m.wanted->name.Display() +
                    "\" is longer than 32 bytes and is not the device's name now");
    }
  }
  return out;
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
  std::vector<PlannedAddress> planned;
  for (const site::SiteDevice& d : wanted->devices) {
    if (d.address) planned.push_back({d.mac, RecordOf(*d.address).ipSetup, d.address->dhcp});
  }
  if (const auto clash = CheckDistinctAddresses(planned)) {
    Complain(args.file + ": " + RefusalText(*clash), error_code::kAddressRefused);
    return kExitUsage;
  }

  return WithLink(options, [&] {
    const InterruptFlag interrupt;
    FoundSite found = operations::ScanSite(args.seconds);
    // List fields only so far; each device's other settings are read when its turn comes.
    const site::SiteComparison comparison = site::CompareSites(found.site, *wanted);
    const std::vector<std::string> contradictions = Contradictions(*wanted, comparison);
    if (!contradictions.empty()) {
      for (const std::string& c : contradictions)
        Complain(args.file + ": " + c, error_code::kInput);
      Complain("the file does not fit the devices found; nothing was sent", error_code::kInput);
      return kExitUsage;
    }
    // A new address is checked before anything is sent: by its record's rules and against the
    // other devices of the scan. Its settings now are read later, device by device.
    const std::vector<ScannedDevice> scan = ScannedDevices();
    for (const auto& m : comparison.matched) {
      if (!m.wanted->address || m.wanted->address->dhcp) continue;
      const FoundDevice& where =
          found.devices[static_cast<size_t>(m.found - found.site.devices.data())];
      const operations::AddressRecord to = RecordOf(*m.wanted->address);
      if (to.ipSetup.address == where.ip) continue;  // it keeps the address it answers from
      const AddressChange change = RecordChange(m.found->mac, IpSetup{}, -1, to.ipSetup, 0);
      if (const auto refusal = CheckAddressChange(change, scan, args.force)) {
        Complain(args.file + ": " + FormatMac(m.found->mac) + ": " + RefusalText(*refusal),
                 error_code::kAddressRefused);
        return kExitUsage;
      }
    }
    if (interrupt.Raised()) {
      Complain("interrupted during the scan; nothing was sent", error_code::kInterrupted);
      return kExitDevice;
    }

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

    ListCopies lists;
    size_t done = 0, changed = 0, unchanged = 0, failed = 0;
    for (const auto& m : comparison.matched) {
      if (interrupt.Raised()) break;
      progress.Show(done);
      const size_t index = static_cast<size_t>(m.found - found.site.devices.data());
      const DeviceReport r = ImportDevice(found.site.devices[index], found.devices[index],
                                          *m.wanted, args.dryRun, lists, scan, args.force);
      if (r.Failed()) {
        ++failed;
      } else if (r.lines.empty()) {
        ++unchanged;
      } else {
        ++changed;
      }
      emit(options.json ? (done == 0 ? "\n" : ",\n") + JsonText(DeviceJson(r))
                        : DeviceLines(r, args.dryRun));
      ++done;
    }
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
