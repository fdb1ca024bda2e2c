#include "operations/site_import.h"

#include <algorithm>
#include <string_view>

#include "discovery/registry.h"
#include "modes/device_row.h"
#include "modes/list_update.h"
#include "modes/mode_apply.h"
#include "operations/address_update.h"
#include "operations/setup_update.h"
#include "setup/setup_fields.h"

namespace lumetra::operations {
namespace {

// The registry's lists as the scan left them, which the list update compares with and writes
// its successes back to.
struct ListCopies {
  DeviceArray list[2];  // [tx]
  ListCopies() {
    IptvGetDeviceArray(0, &list[0]);
    IptvGetDeviceArray(1, &list[1]);
  }
};

// The site file's name of a list field (site/site_snapshot.h CompareDevice): the group is the
// device record's "channel".
std::string_view SiteFieldName(UpdateField field) {
  return field == UpdateField::kGroupId ? "channel" : UpdateFieldName(field);
}

// Name, group and device identifier of one device, through the list update; each line gets
// what the update reports for its field.
void SendListFields(DeviceImport& r, ListCopies& lists) {
  const bool anyList = std::any_of(r.lines.begin(), r.lines.end(),
                                   [](const ImportLine& l) { return l.group.empty(); });
  if (!anyList) return;
  DeviceInfo info;
  const MacAddress mac = r.wanted->mac;
  std::copy(mac.begin(), mac.end(), info.macAddress);
  const int tx = r.found->kind == DeviceFamily::kTx ? 1 : 0;
  const std::vector<DeviceRow> rows = {{std::to_string(r.wanted->deviceId), r.wanted->name.Bytes(),
                                        std::to_string(r.wanted->groupId), MacHex(info)}};
  ListUpdateOptions update;
  update.observer.field = [&](int, int, int, UpdateField field, FieldOutcome outcome) {
    for (ImportLine& l : r.lines) {
      if (!l.group.empty() || l.change.field != SiteFieldName(field)) continue;
      // A device listed twice is sent to twice; one failure makes the line failed.
      if (outcome == FieldOutcome::kFailed) l.outcome = ImportOutcome::kFailed;
      if (outcome == FieldOutcome::kSent && l.outcome != ImportOutcome::kFailed) {
        l.outcome = ImportOutcome::kSent;
      }
    }
  };
  UpdateDeviceList(tx, rows, lists.list[tx], update);
}

// The setup fields of one device, in the page's Update order; it stops at the first failure.
void SendSetupFields(DeviceImport& r, const ImportRun& run) {
  std::vector<std::string> assignments;
  for (const ImportLine& l : r.lines) {
    if (l.group == "setup.") assignments.push_back(l.change.field + "=" + l.change.after);
  }
  if (assignments.empty()) return;
  std::string error;
  const auto change =
      ParseSetupAssignments(r.found->kind, assignments, &error, ValueRange::kDevice);
  if (!change) {  // checked when the file was read
    if (run.problem) run.problem("setup of " + FormatMac(r.found->mac) + ": " + error);
    return;
  }
  const ApplyResult result = ApplySetupChange(r.found->kind, r.where->ip, *change);
  for (ImportLine& l : r.lines) {
    if (l.group != "setup.") continue;
    for (const AppliedRequest& a : result.applied) {
      if (std::find(a.fields.begin(), a.fields.end(), l.change.field) != a.fields.end()) {
        l.outcome = ImportOutcome::kSent;
      }
    }
    if (l.outcome == ImportOutcome::kPending && result.failedRequest)
      l.outcome = ImportOutcome::kFailed;
  }
  if (result.failedRequest && run.problem) {
    run.problem(*result.failedRequest + " failed for " + FormatIpv4(r.where->ip) +
                "; the setup fields after it were not sent");
  }
}

AddressRecord RecordOf(const site::AddressSettings& a) {
  return AddressRecord{{a.ip, a.netmask, a.gateway}, a.dhcp ? 1 : 0};
}

// A device's change to the file's address settings, checked against the devices of the scan.
AddressUpdate AddressUpdateOf(const DeviceImport& r, std::span<const ScannedDevice> scan,
                              bool force) {
  AddressUpdate update;
  update.mac = r.found->mac;
  update.current = RecordOf(*r.found->address);
  update.wanted = RecordOf(*r.wanted->address);
  update.force = force;
  update.scan = [scan] { return std::vector<ScannedDevice>(scan.begin(), scan.end()); };
  return update;
}

// The address policy on a device's new address settings, against the devices of the scan.
std::optional<AddressRefusal> CheckAddress(const DeviceImport& r,
                                           std::span<const ScannedDevice> scan, bool force) {
  if (!r.ChangesAddress()) return std::nullopt;
  return CheckAddressUpdate(AddressUpdateOf(r, scan, force));
}

void SendAddress(DeviceImport& r, std::span<const ScannedDevice> scan, const ImportRun& run) {
  if (!r.ChangesAddress()) return;
  AddressUpdate update = AddressUpdateOf(r, scan, run.force);
  const std::string target = FormatMac(r.found->mac);
  update.onStep = [&](const AddressStepResult& step) {
    if (!step.ok && run.requestFailed) run.requestFailed(AddressRequestName(step.step), target);
  };
  const AddressUpdateOutcome out = UpdateAddress(update);
  // Checked already before this device was sent anything; a refusal here sends nothing.
  const bool refused = out.refused.has_value();
  const bool recordFailed = refused || out.Failed(AddressStep::kRecord);
  const bool dhcpFailed = refused || out.Failed(AddressStep::kDhcp);
  for (ImportLine& l : r.lines) {
    if (l.group != "address.") continue;
    const bool failed = l.change.field == "dhcp" ? dhcpFailed : recordFailed;
    l.outcome = failed ? ImportOutcome::kFailed : ImportOutcome::kSent;
  }
}

// One device of the file: its settings read, compared, checked against the address policy
// and (without a dry run) sent. A refused address sends the device nothing and fails it.
DeviceImport ImportDevice(site::SiteDevice& found, FoundDevice& where,
                          const site::SiteDevice& wanted, ListCopies& lists,
                          std::span<const ScannedDevice> scan, const ImportRun& run) {
  ReadDeviceSettings(
      found, where, ReadWish{.address = wanted.address.has_value(), .setup = !wanted.setup.empty()},
      run.requestFailed);
  DeviceImport r;
  r.found = &found;
  r.wanted = &wanted;
  r.where = &where;
  r.readFailed = !where.failedReads.empty();
  const site::DeviceChanges changes = site::CompareDevice(found, wanted);
  for (const auto& c : changes.list) r.lines.push_back({"", c});
  for (const auto& c : changes.setup) r.lines.push_back({"setup.", c});
  for (const auto& c : changes.address) r.lines.push_back({"address.", c});
  if (const auto refusal = CheckAddress(r, scan, run.force)) {
    if (run.refused) run.refused(found.mac, *refusal);
    for (ImportLine& l : r.lines) l.outcome = ImportOutcome::kFailed;
    return r;
  }
  if (!run.dryRun) {
    SendListFields(r, lists);
    SendSetupFields(r, run);
    // Last: a new address makes the device reboot.
    SendAddress(r, scan, run);
  }
  for (ImportLine& l : r.lines) {
    if (l.outcome == ImportOutcome::kPending) l.outcome = ImportOutcome::kNotSent;
  }
  return r;
}

}  // namespace

const char* ImportOutcomeName(ImportOutcome o) {
  switch (o) {
    case ImportOutcome::kSent:
      return "sent";
    case ImportOutcome::kFailed:
      return "failed";
    default:
      return "not sent";
  }
}

bool DeviceImport::Failed() const {
  if (readFailed) return true;
  for (const ImportLine& l : lines) {
    if (l.outcome == ImportOutcome::kFailed) return true;
  }
  return false;
}

bool DeviceImport::ChangesAddress() const {
  return std::any_of(lines.begin(), lines.end(),
                     [](const ImportLine& l) { return l.group == "address."; });
}

const char* DeviceImport::Result() const {
  if (Failed()) return "failed";
  return lines.empty() ? "unchanged" : "changed";
}

namespace {

// What the file says that the devices found contradict, each with the member's path.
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

std::optional<AddressRefusal> CheckFileAddresses(const site::Site& wanted) {
  std::vector<PlannedAddress> planned;
  for (const site::SiteDevice& d : wanted.devices) {
    if (d.address) planned.push_back({d.mac, RecordOf(*d.address).ipSetup, d.address->dhcp});
  }
  return CheckDistinctAddresses(planned);
}

namespace {

// The first new fixed address of the file refused (see ImportPlan::refused).
std::optional<NewAddressRefusal> CheckNewAddresses(const FoundSite& found,
                                                   const site::SiteComparison& comparison,
                                                   std::span<const ScannedDevice> scan,
                                                   bool force) {
  for (const auto& m : comparison.matched) {
    if (!m.wanted->address || m.wanted->address->dhcp) continue;
    const FoundDevice& where =
        found.devices[static_cast<size_t>(m.found - found.site.devices.data())];
    const AddressRecord to = RecordOf(*m.wanted->address);
    if (to.ipSetup.address == where.ip) continue;  // it keeps the address it answers from
    const AddressChange change = RecordChange(m.found->mac, IpSetup{}, -1, to.ipSetup, 0);
    if (const auto refusal = CheckAddressChange(change, scan, force)) {
      return NewAddressRefusal{m.found->mac, *refusal};
    }
  }
  return std::nullopt;
}

}  // namespace

ImportPlan PlanImport(const FoundSite& found, const site::Site& wanted,
                      std::span<const ScannedDevice> scan, bool force) {
  ImportPlan plan;
  plan.comparison = site::CompareSites(found.site, wanted);
  plan.contradictions = Contradictions(wanted, plan.comparison);
  if (plan.contradictions.empty()) {
    plan.refused = CheckNewAddresses(found, plan.comparison, scan, force);
  }
  return plan;
}

ImportCounts ImportDevices(FoundSite& found, const site::SiteComparison& comparison,
                           std::span<const ScannedDevice> scan, const ImportRun& run) {
  ListCopies lists;
  ImportCounts counts;
  for (const auto& m : comparison.matched) {
    if (run.stop && run.stop()) break;
    if (run.progress) run.progress(counts.done);
    const size_t index = static_cast<size_t>(m.found - found.site.devices.data());
    const DeviceImport r =
        ImportDevice(found.site.devices[index], found.devices[index], *m.wanted, lists, scan, run);
    if (r.Failed()) {
      ++counts.failed;
    } else if (r.lines.empty()) {
      ++counts.unchanged;
    } else {
      ++counts.changed;
    }
    if (run.done) run.done(r);
    ++counts.done;
  }
  return counts;
}

}  // namespace lumetra::operations
