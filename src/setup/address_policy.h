// The address policy: what a device's static address record (address, netmask, gateway) and its
// hardware address may be changed to. Every front end that changes them asks this one check
// before it sends anything; a refusal names the field, its value and the rule.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/ipv4.h"
#include "protocol/command_types.h"

namespace lumetra {

struct AddressRefusal {
  std::string field;  // "IP address", "Netmask", "Gateway" or "MAC address"
  std::string value;  // as shown: a dotted quad, or twelve upper-case hexadecimal digits
  std::string rule;   // e.g. "is not a usable host address"
  // Only a clash with another device of the last scan: an operator may insist.
  bool forceable = false;

  // "<field> <value> <rule>"
  std::string Message() const { return field + " " + value + " " + rule; }
};

// The rules on one static record, in the order address, netmask, gateway: the address is a
// unicast host address (not 0.0.0.0, 255.255.255.255, multicast or reserved, 224.0.0.0/3) and
// neither the network nor the broadcast address of its subnet; the netmask is contiguous, not
// 0.0.0.0 and not longer than /30; the gateway is 0.0.0.0 (none) or a host of the subnet other
// than the device itself. nullopt when the record is usable.
std::optional<AddressRefusal> CheckIpSetup(const IpSetup& record);

// A hardware address to be written: not the broadcast address, not all zeros, not multicast
// (low bit of the first octet set).
std::optional<AddressRefusal> CheckHardwareAddress(const MacAddress& mac);

// A device of the last scan: its hardware address and the address it answered from.
struct ScannedDevice {
  MacAddress mac{};
  Ipv4 ip{};
};

// The devices the registry holds (the last scan), Tx then Rx.
std::vector<ScannedDevice> ScannedDevices();

// One device's change of its address settings or hardware address, as a front end plans it.
struct AddressChange {
  // The device itself, as the scan knows it: by hardware address, or by the address it answered
  // from (a device named by its address). Its own entries are no clash.
  std::optional<MacAddress> mac;
  std::optional<Ipv4> foundAt;
  IpSetup recordNow{};               // its static record now
  IpSetup record{};                  // its static record after the change (recordNow: unchanged)
  std::optional<bool> dhcpNow;       // DHCP now; nullopt when not known
  std::optional<bool> dhcp;          // DHCP after the change; nullopt when left as it is
  std::optional<MacAddress> newMac;  // a hardware address to write
};

// The change of a device's record and DHCP mode (1 on, 0 off; another value is not known) as
// the Setup IP dialog makes it, by hardware address.
AddressChange RecordChange(const MacAddress& mac, const IpSetup& recordNow, int dhcpNow,
                           const IpSetup& record, int dhcp);

// Whether the change's static record is checked: when it is written, or when it comes into use
// because DHCP is switched off (or may be: DHCP now not known). A record left alone while DHCP
// stays on, or is switched on, is not what the device uses.
bool RecordChecked(const AddressChange& change);

// Whether the check of `change` looks at the last scan (a scan is worth running first): the
// record goes into use without `force`, or a hardware address is written.
bool NeedsScan(const AddressChange& change, bool force);

// The one check of a planned change, before anything is sent: the record's rules (when
// RecordChecked), its address not held by another device of `scan` when the device will use it
// (DHCP off or not known after the change; `force` lets this one pass), and a new hardware
// address by its rules and not held by another device of `scan`. nullopt: it may be sent.
std::optional<AddressRefusal> CheckAddressChange(const AddressChange& change,
                                                 std::span<const ScannedDevice> scan, bool force);

// The same check with the devices of a scan asked for only when it looks at them (NeedsScan):
// the rules of the values first, since a value no device could use needs no scan to refuse,
// then against what `scan` gives (none given: no other device is seen). A front end may run
// its scan in `scan`.
std::optional<AddressRefusal> CheckAddressChange(
    const AddressChange& change, bool force,
    const std::function<std::vector<ScannedDevice>()>& scan);

// One device's static settings as a file of several devices gives them.
struct PlannedAddress {
  MacAddress mac{};
  IpSetup record{};
  bool dhcp = false;
};

// No two devices that use their static record (DHCP off) are given one address.
std::optional<AddressRefusal> CheckDistinctAddresses(std::span<const PlannedAddress> planned);

}  // namespace lumetra
