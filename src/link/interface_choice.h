// Choice of the local Ethernet interface at start-up (the start itself: startup/link_startup.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/ipv4.h"

namespace lumetra {

// Interface type numbers of the adapter list.
inline constexpr int kIfTypeOther = 1;
inline constexpr int kIfTypeEthernet = 6;
inline constexpr int kIfTypePpp = 23;
inline constexpr int kIfTypeLoopback = 24;
inline constexpr int kIfTypeIeee80211 = 71;

struct AdapterAddress {
  std::string ip;    // dotted text
  std::string mask;  // dotted text
};

// One adapter as the operating system lists it.
struct AdapterRecord {
  std::string name;
  std::string description;
  int type = kIfTypeOther;
  std::vector<uint8_t> hardwareAddress;
  std::vector<AdapterAddress> addresses;  // an adapter without IPv4 lists 0.0.0.0/0.0.0.0
};

// nullopt: the adapter list could not be obtained.
using AdapterList = std::optional<std::vector<AdapterRecord>>;

// The Linux adapter list: getifaddrs() for addresses, masks and hardware addresses,
// <sysClassNet>/NAME/type for the type.
AdapterList ReadLinuxAdapters(const std::string& sysClassNet = "/sys/class/net");

struct InterfaceChoice {
  bool chosen = false;
  Ipv4 deviceIp{};
  Ipv4 maskIp{};
  Ipv4 broadcastIp{};
};

// Goes through the adapters in order and picks the first usable Ethernet adapter, logging
// every step; sets the link's subnet mask for every address entry it processes.
InterfaceChoice ChooseLocalInterface(const AdapterList& adapters);

}  // namespace lumetra
