// Address ranges beyond the console's own subnet that a scan searches by unicast queries
// (devices behind a router), and the pace of those queries.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/ipv4.h"

namespace lumetra {

// A range in CIDR form: its network address (host bits zero) and prefix length.
struct Ipv4Range {
  Ipv4 network{};
  int prefix = 32;
  bool operator==(const Ipv4Range&) const = default;
};

// The widest range a scan searches: a /16 (65,534 hosts).
inline constexpr int kWidestSearchPrefix = 16;
// Unicast queries a scan sends per second by default, and the bounds of the setting.
inline constexpr int kDefaultSubnetQueryRate = 10000;
inline constexpr int kMinSubnetQueryRate = 10;
inline constexpr int kMaxSubnetQueryRate = 100000;

// "A.B.C.D/N" with N from 16 to 32 and no host bits set. nullopt with a message in `error`
// that quotes the text and names the rule otherwise.
std::optional<Ipv4Range> ParseSubnet(std::string_view text, std::string* error);
// Ranges separated by commas (spaces around each allowed); an empty text is no range.
std::optional<std::vector<Ipv4Range>> ParseSubnetList(std::string_view text, std::string* error);
// A whole number of queries per second from kMinSubnetQueryRate to kMaxSubnetQueryRate.
std::optional<int> ParseSubnetQueryRate(std::string_view text, std::string* error);
// "A.B.C.D/N"
std::string FormatSubnet(const Ipv4Range& range);
// The ranges as ParseSubnetList reads them back ("10.2.0.0/20,10.3.0.0/24").
std::string FormatSubnetList(const std::vector<Ipv4Range>& ranges);

bool RangeContains(const Ipv4Range& range, const Ipv4& address);
// The host addresses of a range in ascending order: all but the network and broadcast
// addresses (a /31 has two hosts and a /32 one).
uint32_t HostCount(const Ipv4Range& range);
Ipv4 HostAt(const Ipv4Range& range, uint32_t index);

// What a program searches: the ranges (none: the local subnet's broadcast only) and the pace.
struct SubnetSettings {
  std::vector<Ipv4Range> ranges;
  int queryRate = kDefaultSubnetQueryRate;
};

// LUMETRA_SUBNETS (comma-separated ranges) and LUMETRA_SUBNET_RATE (queries per second) through
// `lookup` (nullptr = unset). A bad value yields nullopt and a message naming the variable.
std::optional<SubnetSettings> SubnetSettingsFromEnvironment(
    const std::function<const char*(const char*)>& lookup, std::string* error);

// A program's settings: its --subnet ranges and --subnet-rate, where given, over the
// environment's (SubnetSettingsFromEnvironment, whose bad value yields nullopt and its message).
std::optional<SubnetSettings> SubnetSettingsFromOptions(
    const std::vector<Ipv4Range>& ranges, std::optional<int> queryRate,
    const std::function<const char*(const char*)>& lookup, std::string* error);

// The settings in force for this process's scans (none until set). Ranges given twice are kept
// once, in the order first given.
void SetSubnetSettings(SubnetSettings settings);
SubnetSettings ActiveSubnetSettings();
// True when `address` lies in one of the ranges in force.
bool InSearchedSubnets(const Ipv4& address);

}  // namespace lumetra
