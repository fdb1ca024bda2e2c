// A site as a set of devices: identity, list fields, address settings and (optionally) setup
// fields of each, and the differences between a wanted site and the devices found now, device
// by device and field by field. Reading and writing it as a file is the tool's business.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/ipv4.h"
#include "setup/setup_record.h"

namespace lumetra::site {

// The version of the site file this build writes and the newest it reads.
inline constexpr int kSchemaVersion = 1;

struct AddressSettings {
  Ipv4 ip{};
  Ipv4 netmask{};
  Ipv4 gateway{};
  bool dhcp = false;
  bool operator==(const AddressSettings&) const = default;
};

// Setup page fields by the setup record's names, values as text, in the page's order.
using SetupFields = std::vector<std::pair<std::string, std::string>>;

struct SiteDevice {
  MacAddress mac{};
  DeviceFamily kind = DeviceFamily::kRx;
  std::string name;  // UTF-8, at most 32 bytes
  uint16_t groupId = 0;
  uint16_t deviceId = 0;
  std::optional<AddressSettings> address;  // absent: not known, nothing to compare
  SetupFields setup;                       // empty: not known, nothing to compare
};

struct Site {
  std::vector<SiteDevice> devices;
  // The device with this hardware address, or nullptr.
  const SiteDevice* Find(const MacAddress& mac) const;
};

struct FieldChange {
  std::string field;  // "name", "groupId", "deviceId", "ip", "netmask", "gateway", "dhcp", or
                      // a setup field's name
  std::string before, after;
};

// What differs for one device of the wanted site, grouped by the way it is sent.
struct DeviceChanges {
  std::vector<FieldChange> list;     // name, groupId, deviceId
  std::vector<FieldChange> setup;    // setup fields the wanted device names
  std::vector<FieldChange> address;  // ip, netmask, gateway, dhcp
  bool Empty() const { return list.empty() && setup.empty() && address.empty(); }
};

// The fields of `wanted` that differ from `found` (the same device, found now). Address
// settings and setup fields are compared only where both sides know them; a setup field
// `found` does not have counts as changed from "".
DeviceChanges CompareDevice(const SiteDevice& found, const SiteDevice& wanted);

struct SiteComparison {
  struct Matched {
    const SiteDevice* found;
    const SiteDevice* wanted;
    DeviceChanges changes;
  };
  std::vector<Matched> matched;            // in the wanted site's order
  std::vector<const SiteDevice*> missing;  // wanted, not found now
  std::vector<const SiteDevice*> extra;    // found now, not in the wanted site
};

// Matches the devices of the two sites by hardware address.
SiteComparison CompareSites(const Site& found, const Site& wanted);

const char* KindName(DeviceFamily kind);  // "tx", "rx"

}  // namespace lumetra::site
