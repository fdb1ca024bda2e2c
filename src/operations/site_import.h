// The import of a site file against the devices found: the file's contradictions with them, the
// address policy on every new address before anything is sent, then device after device in the
// file's order: its settings read, every difference per field, and (unless a dry run) their
// sending in the console's ways: names, group and device identifiers as the scan page's Update
// sends them, setup fields as a setup page's Update sends them, address settings as the Setup
// IP dialog sends them, last because a new address makes the device reboot. A stop request is
// honoured between devices.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "operations/site_export.h"
#include "setup/address_policy.h"
#include "site/site_snapshot.h"

namespace lumetra::operations {

enum class ImportOutcome { kPending, kSent, kFailed, kNotSent };
const char* ImportOutcomeName(ImportOutcome outcome);  // "sent", "failed", "not sent"

// One difference and what became of it.
struct ImportLine {
  std::string group;  // "", "setup.", "address."
  site::FieldChange change;
  ImportOutcome outcome = ImportOutcome::kPending;
};

struct DeviceImport {
  const site::SiteDevice* found = nullptr;
  const site::SiteDevice* wanted = nullptr;
  const FoundDevice* where = nullptr;
  std::vector<ImportLine> lines;
  bool readFailed = false;

  bool Failed() const;
  bool ChangesAddress() const;
  const char* Result() const;  // "failed", "unchanged", "changed"
};

// The file's own address check, before any scan: no two devices that use their fixed record
// (DHCP off) are given one address.
std::optional<AddressRefusal> CheckFileAddresses(const site::Site& wanted);

struct NewAddressRefusal {
  MacAddress mac{};
  AddressRefusal refusal;
};

// The checks of an import before anything is sent, in their order. Nothing is to be sent when
// either found something.
struct ImportPlan {
  site::SiteComparison comparison;
  // What the file says that the devices found contradict, each with the member's path: a kind
  // other than the device's, a name that is not the device's and cannot be sent whole.
  std::vector<std::string> contradictions;
  // When the file fits the devices: the first new fixed address refused by its record's rules
  // or against the other devices of `scan`. A device that keeps the address it answers from
  // passes.
  std::optional<NewAddressRefusal> refused;
};
ImportPlan PlanImport(const FoundSite& found, const site::Site& wanted,
                      std::span<const ScannedDevice> scan, bool force);

struct ImportRun {
  bool dryRun = false;
  bool force = false;        // the address policy lets a clash with another device pass
  ReadFailed requestFailed;  // a read or an address request that failed, right after it
  std::function<void(const std::string& message)> problem;  // a setup send that stopped short
  // The device's address settings, read now, are refused: it is sent nothing and fails.
  std::function<void(const MacAddress& mac, const AddressRefusal& refusal)> refused;
  std::function<bool()> stop;                     // asked before each device
  std::function<void(size_t done)> progress;      // before each device, with the count done
  std::function<void(const DeviceImport&)> done;  // each device when it is done
};

struct ImportCounts {
  size_t done = 0;  // devices gone through; the rest of comparison.matched were left alone
  size_t changed = 0;
  size_t unchanged = 0;
  size_t failed = 0;
};

// Goes through the matched devices in the file's order, against the registry's lists as the
// scan left them.
ImportCounts ImportDevices(FoundSite& found, const site::SiteComparison& comparison,
                           std::span<const ScannedDevice> scan, const ImportRun& run);

}  // namespace lumetra::operations
