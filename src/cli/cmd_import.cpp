// import FILE: the site file checked whole (nothing is sent from a file that fails a check),
// a scan, the devices matched by hardware address, every difference per device and field
// (old -> new), and without --dry-run their sending in the console's ways and in this order:
// names, group and device identifiers as the scan page's Update sends them (all devices),
// then setup fields as a setup page's Update sends them, then address settings as the Setup IP
// dialog sends them, last because a new address makes the device reboot. Devices of the file
// that the scan did not find are listed and left alone. The address policy holds for the whole
// file (no two devices given one address) and, after the scan and before anything is sent, for
// each device's new address settings.
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "cli/address_check.h"
#include "cli/address_update.h"
#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/session.h"
#include "cli/setup_apply.h"
#include "cli/site_file.h"
#include "cli/site_read.h"
#include "cli/text_values.h"
#include "modes/device_row.h"
#include "modes/mode_apply.h"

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

// Names, group and device identifiers of every device that has such differences, through the
// list update; each line gets what the update reports for its field.
void SendListFields(std::vector<DeviceReport>& reports) {
  std::vector<DeviceRow> rows[2];  // [tx]
  std::vector<DeviceReport*> owners[2];
  for (DeviceReport& r : reports) {
    const bool anyList =
        std::any_of(r.lines.begin(), r.lines.end(), [](const Line& l) { return l.group.empty(); });
    if (!anyList) continue;
    DeviceInfo info;
    const MacAddress mac = r.wanted->mac;
    std::copy(mac.begin(), mac.end(), info.macAddress);
    const int tx = r.found->kind == DeviceFamily::kTx ? 1 : 0;
    rows[tx].push_back({std::to_string(r.wanted->deviceId), r.wanted->name,
                        std::to_string(r.wanted->groupId), MacHex(info)});
    owners[tx].push_back(&r);
  }
  if (rows[0].empty() && rows[1].empty()) return;
  const ModeApplyReport applied = ApplyModeRows(rows[1], rows[0], false);
  for (const ModeRowReport& row : applied.rows) {
    DeviceReport& r = *owners[row.tx][row.row];
    for (Line& l : r.lines) {
      if (!l.group.empty()) continue;
      const auto has = [&](const std::vector<std::string>& names) {
        return std::find(names.begin(), names.end(), l.change.field) != names.end();
      };
      if (has(row.failed)) {
        l.outcome = Outcome::kFailed;
      } else if (has(row.changed) && l.outcome != Outcome::kFailed) {
        l.outcome = Outcome::kSent;
      }
    }
  }
}

// The setup fields of one device, in the page's Update order; it stops at the first failure.
void SendSetupFields(DeviceReport& r) {
  std::vector<std::string> assignments;
  for (const Line& l : r.lines) {
    if (l.group == "setup.") assignments.push_back(l.change.field + "=" + l.change.after);
  }
  if (assignments.empty()) return;
  std::string error;
  const auto change = ParseSetupAssignments(r.found->kind, assignments, &error);
  if (!change) {  // checked when the file was read
    Complain("setup of " + FormatMac(r.found->mac) + ": " + error);
    return;
  }
  const ApplyResult result = ApplySetupChange(r.found->kind, r.where->ip, *change);
  for (Line& l : r.lines) {
    if (l.group != "setup.") continue;
    for (const AppliedRequest& a : result.applied) {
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

AddressRecord RecordOf(const site::AddressSettings& a) {
  return AddressRecord{{a.ip, a.netmask, a.gateway}, a.dhcp ? 1 : 0};
}

// The address policy on a device's new address settings, against the devices of the scan.
std::optional<AddressRefusal> CheckAddress(const DeviceReport& r,
                                           std::span<const ScannedDevice> scan, bool force) {
  if (!ChangesAddress(r)) return std::nullopt;
  const AddressRecord now = RecordOf(*r.found->address), to = RecordOf(*r.wanted->address);
  return CheckAddressChange(
      RecordChange(r.found->mac, now.ipSetup, now.dhcpEnable, to.ipSetup, to.dhcpEnable), scan,
      force);
}

void SendAddress(DeviceReport& r) {
  if (!ChangesAddress(r)) return;
  const AddressUpdateOutcome out =
      UpdateAddressRecord(r.found->mac, RecordOf(*r.found->address), RecordOf(*r.wanted->address));
  const bool recordFailed =
      std::find(out.failed.begin(), out.failed.end(), "IptvRxSetIpAddress") != out.failed.end();
  const bool dhcpFailed =
      std::find(out.failed.begin(), out.failed.end(), "IptvRxSetDhcpMode") != out.failed.end();
  for (Line& l : r.lines) {
    if (l.group != "address.") continue;
    const bool failed = l.change.field == "dhcp" ? dhcpFailed : recordFailed;
    l.outcome = failed ? Outcome::kFailed : Outcome::kSent;
  }
}

std::string Heading(const DeviceReport& r) {
  return FormatMac(r.found->mac) + " " + site::KindName(r.found->kind) + " (" +
         FormatIpv4(r.where->ip) + ")";
}

}  // namespace

int RunImport(const GlobalOptions& options, const ImportArgs& args) {
  const auto text = ReadWholeFile(args.file);
  if (!text) {
    Complain("cannot read " + args.file);
    return kExitUsage;
  }
  std::string error;
  const auto wanted = ReadSiteFile(*text, &error);
  if (!wanted) {
    Complain(args.file + ": " + error + "; nothing was sent");
    return kExitUsage;
  }
  std::vector<PlannedAddress> planned;
  for (const site::SiteDevice& d : wanted->devices) {
    if (d.address) planned.push_back({d.mac, RecordOf(*d.address).ipSetup, d.address->dhcp});
  }
  if (const auto clash = CheckDistinctAddresses(planned)) {
    Complain(args.file + ": " + RefusalText(*clash));
    return kExitUsage;
  }

  return WithLink(options, [&] {
    const FoundSite found = ReadFoundSite(args.seconds, [&](const site::SiteDevice& d) {
      const site::SiteDevice* w = wanted->Find(d.mac);
      return ReadWish{.address = w != nullptr && w->address.has_value(),
                      .setup = w != nullptr && !w->setup.empty()};
    });
    const site::SiteComparison comparison = site::CompareSites(found.site, *wanted);

    std::vector<DeviceReport> reports;
    for (const auto& m : comparison.matched) {
      DeviceReport r;
      r.found = m.found;
      r.wanted = m.wanted;
      r.where = &found.devices[static_cast<size_t>(m.found - found.site.devices.data())];
      r.readFailed = !r.where->failedReads.empty();
      for (const auto& c : m.changes.list) r.lines.push_back({"", c});
      if (m.wanted->kind == m.found->kind) {
        for (const auto& c : m.changes.setup) r.lines.push_back({"setup.", c});
      } else if (!m.wanted->setup.empty()) {
        Complain(FormatMac(m.found->mac) + " is a " + site::KindName(m.found->kind) + " now, a " +
                 site::KindName(m.wanted->kind) + " in the file: its setup fields are left alone");
      }
      for (const auto& c : m.changes.address) r.lines.push_back({"address.", c});
      reports.push_back(std::move(r));
    }

    const std::vector<ScannedDevice> scan = ScannedDevices();
    for (const DeviceReport& r : reports) {
      if (const auto refusal = CheckAddress(r, scan, args.force)) {
        Complain(args.file + ": " + FormatMac(r.found->mac) + ": " + RefusalText(*refusal));
        return kExitUsage;
      }
    }

    if (!args.dryRun) {
      SendListFields(reports);
      for (DeviceReport& r : reports) SendSetupFields(r);
      // Last: a new address makes the device reboot.
      for (DeviceReport& r : reports) SendAddress(r);
    }
    for (DeviceReport& r : reports) {
      for (Line& l : r.lines) {
        if (l.outcome == Outcome::kPending) l.outcome = Outcome::kNotSent;
      }
    }

    size_t changed = 0, unchanged = 0, failed = 0;
    for (const DeviceReport& r : reports) {
      if (r.Failed()) {
        ++failed;
      } else if (r.lines.empty()) {
        ++unchanged;
      } else {
        ++changed;
      }
    }

    if (options.json) {
      Json devices = Json::array();
      for (const DeviceReport& r : reports) {
        Json changes = Json::array();
        for (const Line& l : r.lines) {
          changes.push_back({{"field", l.group + l.change.field},
                             {"before", l.change.before},
                             {"after", l.change.after},
                             {"outcome", OutcomeName(l.outcome)}});
        }
        devices.push_back({{"mac", FormatMac(r.found->mac)},
                           {"kind", site::KindName(r.found->kind)},
                           {"ip", FormatIpv4(r.where->ip)},
                           {"result", r.Result()},
                           {"changes", std::move(changes)}});
      }
      for (const site::SiteDevice* d : comparison.missing) {
        devices.push_back(
            {{"mac", FormatMac(d->mac)}, {"kind", site::KindName(d->kind)}, {"result", "absent"}});
      }
      Json extra = Json::array();
      for (const site::SiteDevice* d : comparison.extra) extra.push_back(FormatMac(d->mac));
      Print(JsonText({{"dryRun", args.dryRun},
                      {"devices", std::move(devices)},
                      {"notInFile", std::move(extra)}}) +
            "\n");
    } else {
      std::string out;
      if (args.dryRun) out += "Dry run: nothing is sent.\n";
      for (const DeviceReport& r : reports) {
        if (r.lines.empty()) {
          out += Heading(r) + ": " + (r.readFailed ? "settings unreadable" : "unchanged") + "\n";
          continue;
        }
        out += Heading(r) + ":\n";
        for (const Line& l : r.lines) {
          const bool quoted = l.group.empty() && l.change.field == "name";
          out += "  " + l.group + l.change.field + ": " +
                 (quoted ? Quoted(l.change.before) : l.change.before) + " -> " +
                 (quoted ? Quoted(l.change.after) : l.change.after);
          if (!args.dryRun) out += "  " + std::string(OutcomeName(l.outcome));
          out += "\n";
        }
        if (std::any_of(r.lines.begin(), r.lines.end(), [](const Line& l) {
              return l.group == "address." && l.change.field != "dhcp";
            })) {
          out += "  (address settings go last: a new address makes the device reboot)\n";
        }
      }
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
             std::to_string(comparison.missing.size()) + " not found\n";
      Print(out);
    }
    return failed == 0 ? kExitOk : kExitDevice;
  });
}

}  // namespace lumetra::cli
