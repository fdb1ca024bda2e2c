// A site as a set of devices: identity, list fields, address settings and (optionally) setup
// fields of each, and the differences between a wanted site and the devices found now, device
// by device and field by field. Reading and writing it as a file: site_file.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "discovery/device_text.h"
#include "link/ipv4.h"
#include "setup/setup_record.h"

namespace lumetra::site {

// The newest version of the site file this build reads and writes. Version 2 added a name's
// bytes ("nameHex"); version 3 gave the members the device record's names ("channel" for
// "groupId", "mask" for "netmask", the setup fields as `show` names them). Files of every
// version are read.
inline constexpr int kSchemaVersion = 3;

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
  // Found: the device's own bytes. Wanted: those bytes, or a text that may show them with
  // U+FFFD in place of what a file could not carry (DeviceText::ShownAs).
  DeviceText name;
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
  std::string field;          // "name", "channel", "deviceId", "ip", "mask", "gateway", "dhcp", or
                              // a setup field's name
  std::string before, after;  // as text to show (names in their display form)
};

// What differs for one device of the wanted site, grouped by the way it is sent.
struct DeviceChanges {
  std::vector<FieldChange> list;     // name, channel, deviceId
  std::vector<FieldChange> setup;    // setup fields the wanted device names
  std::vector<FieldChange> address;  // ip, netmask, gateway, dhcp
  bool Empty() const { return list.empty() && setup.empty() && address.empty(); }
};

// The fields of `wanted` that differ from `found` (the same device, found now). A wanted name
// that the found one is shown as is the same name. Address settings and setup fields are
// compared only where both sides know them; a setup field `found` does not have counts as
// changed from "".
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
