#include "setup/address_policy.h"

#include <bit>
#include <cstdint>
#include <map>

#include "discovery/registry.h"

namespace lumetra {
namespace {

constexpr int kLongestPrefix = 30;  // a /30 still holds two hosts

// Leaves `forceable` at its default of false, so a refusal is final unless the caller sets the
// flag afterwards.
AddressRefusal Refuse(const char* field, const Ipv4& value, std::string rule) {
  return {field, FormatIpv4(value), std::move(rule)};
}

// "192.168.1.0/24"
std::string SubnetText(uint32_t address, uint32_t mask) {
  // The number of one bits is the prefix length only for a contiguous mask, so CheckIpSetup tests
  // contiguity before a subnet is put into words.
  return FormatIpv4(FromHostOrder(address & mask)) + "/" + std::to_string(std::popcount(mask));
}

// The first rule a host address (not yet its subnet) breaks.
std::optional<std::string> HostRule(uint32_t a) {
  if (a == 0 || a == 0xFFFFFFFFu) return "is not a usable host address";
  if ((a >> 28) == 0xE) return "is a multicast address";
  if ((a >> 28) == 0xF) return "is a reserved address (240.0.0.0/4)";
  return std::nullopt;
}

// Network or broadcast address of the subnet `mask` makes around `a`.
std::optional<std::string> SubnetEndRule(uint32_t a, uint32_t mask, const char* whose) {
  const uint32_t host = a & ~mask;
  const std::string subnet = SubnetText(a, mask);
  if (host == 0) return std::string("is the network address of ") + whose + subnet;
  if (host == ~mask) return std::string("is the broadcast address of ") + whose + subnet;
  return std::nullopt;
}

bool Has(const std::optional<MacAddress>& a, const MacAddress& b) {
  return a && *a == b;
}

// Either identity is enough. With neither given, every scan entry counts as another device.
bool IsSelf(const AddressChange& change, const ScannedDevice& d) {
  return Has(change.mac, d.mac) || (change.foundAt && *change.foundAt == d.ip);
}

// The device uses its static record after the change: DHCP off, or not known to be on.
bool RecordInUse(const AddressChange& change) {
  // The planned mode wins over the current one; when both are unknown the record counts as in use,
  // which is the stricter reading.
  return !change.dhcp.value_or(change.dhcpNow.value_or(false));
}

}  // namespace

std::optional<AddressRefusal> CheckIpSetup(const IpSetup& record) {
  const uint32_t a = ToHostOrder(record.address);
  const uint32_t m = ToHostOrder(record.mask);
  const uint32_t g = ToHostOrder(record.gateway);
  if (auto rule = HostRule(a)) return Refuse("IP address", record.address, *rule);
  if (m == 0) return Refuse("Netmask", record.mask, "is not a usable netmask");
  const uint32_t hostBits = ~m;
  if ((hostBits & (hostBits + 1)) != 0) return Refuse("Netmask", record.mask, "is not contiguous");
  if (std::popcount(m) > kLongestPrefix) {
    return Refuse("Netmask", record.mask, "is longer than /30");
  }
  if (auto rule = SubnetEndRule(a, m, "its subnet ")) {
    return Refuse("IP address", record.address, *rule);
  }
  // Has to precede the tests below, which would refuse 0.0.0.0.
  if (g == 0) return std::nullopt;  // no gateway
  if (g == a) return Refuse("Gateway", record.gateway, "is the device's own address");
  if ((g & m) != (a & m)) {
    return Refuse("Gateway", record.gateway, "is outside the subnet " + SubnetText(a, m));
  }
  if (auto rule = SubnetEndRule(g, m, "the subnet ")) {
    return Refuse("Gateway", record.gateway, *rule);
  }
  return std::nullopt;
}

std::optional<AddressRefusal> CheckHardwareAddress(const MacAddress& mac) {
  const auto refuse = [&](const char* rule) {
    return AddressRefusal{"MAC address", FormatMac(mac), rule};
  };
  // This address has the multicast bit set too, so it is tested first to get its own wording.
  if (mac == MacAddress{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) {
    return refuse("is the broadcast address");
  }
  if (mac == MacAddress{}) return refuse("is not a usable hardware address (all zeros)");
  if ((mac[0] & 0x01) != 0) return refuse("is a multicast address");
  return std::nullopt;
}

std::vector<ScannedDevice> ScannedDevices() {
  std::vector<ScannedDevice> out;
  for (const int tx : {1, 0}) {
    DeviceArray list;
    IptvGetDeviceArray(tx, &list);
    for (const DeviceInfo& d : list.items) out.push_back({d.Mac(), d.Ip()});
  }
  return out;
}

AddressChange RecordChange(const MacAddress& mac, const IpSetup& recordNow, int dhcpNow,
                           const IpSetup& record, int dhcp) {
  const auto known = [](int value) -> std::optional<bool> {
    if (value == 0 || value == 1) return value == 1;
    return std::nullopt;
  };
  AddressChange change;
  change.mac = mac;
  change.recordNow = recordNow;
  change.record = record;
  change.dhcpNow = known(dhcpNow);
  // Stays empty, meaning unchanged, when both values agree or the new one is neither 0 nor 1. From
  // 1 to 0 it becomes false.
  if (dhcp != dhcpNow) change.dhcp = known(dhcp);
  return change;
}

bool RecordChecked(const AddressChange& change) {
  const bool written = change.record != change.recordNow;
  // An empty optional is unequal to false: an unset `dhcp` is no switch-off, but an unknown
  // `dhcpNow` with `dhcp` false counts as one.
  const bool switchedOff = change.dhcp == false && change.dhcpNow != false;
  return written || switchedOff;
}

// Mirrors the conditions under which CheckAddressChange reads `scan`; change the two together, or
// a clash may be judged without a scan having been asked for.
bool NeedsScan(const AddressChange& change, bool force) {
  const bool addressClash = !force && RecordChecked(change) && RecordInUse(change);
  return addressClash || change.newMac.has_value();
}

std::optional<AddressRefusal> CheckAddressChange(const AddressChange& change,
                                                 std::span<const ScannedDevice> scan, bool force) {
  if (RecordChecked(change)) {
    // `force` does not reach these rules; it only skips the clash search below.
    if (auto refusal = CheckIpSetup(change.record)) return refusal;
    if (!force && RecordInUse(change)) {
      for (const ScannedDevice& d : scan) {
        if (d.ip != change.record.address || IsSelf(change, d)) continue;
        AddressRefusal r =
            Refuse("IP address", change.record.address,
                   "is held by another device of the last scan (" + FormatMac(d.mac) + ")");
        r.forceable = true;
        return r;
      }
    }
  }
  // `force` plays no part from here on, and a clash of hardware addresses is not marked forceable.
  if (change.newMac) {
    if (auto refusal = CheckHardwareAddress(*change.newMac)) return refusal;
    for (const ScannedDevice& d : scan) {
      if (d.mac != *change.newMac || IsSelf(change, d)) continue;
      return AddressRefusal{
          "MAC address", FormatMac(*change.newMac),
          "is held by another device of the last scan (" + FormatIpv4(d.ip) + ")"};
    }
  }
  return std::nullopt;
}

std::optional<AddressRefusal> CheckAddressChange(
    const AddressChange& change, bool force,
    const std::function<std::vector<ScannedDevice>()>& scan) {
  auto refusal = CheckAddressChange(change, {}, force);
  if (!refusal && scan && NeedsScan(change, force))
    refusal = CheckAddressChange(change, scan(), force);
  return refusal;
}

std::optional<AddressRefusal> CheckDistinctAddresses(std::span<const PlannedAddress> planned) {
  std::map<uint32_t, const PlannedAddress*> first;  // a site file may list thousands
  for (const PlannedAddress& p : planned) {
    if (p.dhcp) continue;
    // emplace keeps an existing entry and returns it, so on a repeat `at` is the device that
    // claimed the address first. Masks are not compared.
    const auto [at, added] = first.emplace(ToHostOrder(p.record.address), &p);
    if (added) continue;
    return Refuse(
        "IP address", p.record.address,
        "is given to two devices (" + FormatMac(at->second->mac) + ", " + FormatMac(p.mac) + ")");
  }
  return std::nullopt;
}

}  // namespace lumetra
