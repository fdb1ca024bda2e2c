/*
 * Turns CIDR text and a query rate into checked values, does the address arithmetic on them, and
 * holds the one set of settings this process shares. Text flows from the lookup through the list
 * parser to the single-range parser; a refusal passes back as nullopt with its message, which the
 * environment reader prefixes with the variable's name. Parsed settings take effect only once
 * SetSubnetSettings stores them under the mutex that readers also take.
 */
#include "link/subnets.h"

#include <algorithm>
#include <charconv>
#include <mutex>

namespace lumetra {
namespace {

std::mutex gSettingsMutex;
SubnetSettings gSettings;

// Prefix 0 has its own case because shifting a 32-bit value by 32 is undefined. A /20 shifts by 12
// and gives 0xFFFFF000.
uint32_t MaskOf(int prefix) {
  return prefix == 0 ? 0 : ~uint32_t{0} << (32 - prefix);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

}  // namespace

std::optional<Ipv4Range> ParseSubnet(std::string_view text, std::string* error) {
  const std::string quoted = "\"" + std::string(text) + "\"";
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    Fail(error, quoted + " is not a range A.B.C.D/N");
    return std::nullopt;
  }
  const auto address = ParseIpv4(text.substr(0, slash));
  const std::string_view bits = text.substr(slash + 1);
  int prefix = -1;
  const auto [end, ec] = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
  // The end check refuses trailing text such as "2x", which from_chars would read as 2. A minus
  // sign does parse, so "-1" passes the length test and is caught by the lower bound.
  if (!address || bits.empty() || bits.size() > 2 || ec != std::errc() ||
      end != bits.data() + bits.size() || prefix < 0 || prefix > 32) {
    Fail(error, quoted + " is not a range A.B.C.D/N");
    return std::nullopt;
  }
  if (prefix < kWidestSearchPrefix) {
    Fail(error, quoted + " is wider than /" + std::to_string(kWidestSearchPrefix) +
                    " (at most 65,534 addresses are searched per range)");
    return std::nullopt;
  }
  const uint32_t host = ToHostOrder(*address);
  const uint32_t network = host & MaskOf(prefix);
  if (network != host) {
    Fail(error, quoted + " has host bits set (its network is " +
                    FormatSubnet({FromHostOrder(network), prefix}) + ")");
    return std::nullopt;
  }
  return Ipv4Range{*address, prefix};
}

std::optional<std::vector<Ipv4Range>> ParseSubnetList(std::string_view text, std::string* error) {
  std::vector<Ipv4Range> out;
  // Blank text gives an engaged, empty vector, which callers can tell from the nullopt of a bad
  // list.
  if (Trim(text).empty()) return out;
  for (;;) {
    const size_t comma = text.find(',');
    const std::string_view item = Trim(text.substr(0, comma));
    // Also catches a trailing comma: the text left after it is empty, and the loop runs once more
    // on it.
    if (item.empty()) {
      Fail(error, "an empty range in the list");
      return std::nullopt;
    }
    const auto range = ParseSubnet(item, error);
    if (!range) return std::nullopt;
    out.push_back(*range);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

std::optional<int> ParseSubnetQueryRate(std::string_view text, std::string* error) {
  int rate = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), rate);
  // A number too large for int sets ec, so it is refused rather than wrapped.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
      rate < kMinSubnetQueryRate || rate > kMaxSubnetQueryRate) {
    Fail(error, "\"" + std::string(text) + "\" is not a rate of " +
                    std::to_string(kMinSubnetQueryRate) + " to " +
                    std::to_string(kMaxSubnetQueryRate) + " queries per second");
    return std::nullopt;
  }
  return rate;
}

std::string FormatSubnet(const Ipv4Range& range) {
  return FormatIpv4(range.network) + "/" + std::to_string(range.prefix);
}

std::string FormatSubnetList(const std::vector<Ipv4Range>& ranges) {
  std::string out;
  for (const Ipv4Range& r : ranges) {
    if (!out.empty()) out += ",";
    out += FormatSubnet(r);
  }
  return out;
}

bool RangeContains(const Ipv4Range& range, const Ipv4& address) {
  // Only the address is masked, so a range whose network has host bits set would match nothing.
  return (ToHostOrder(address) & MaskOf(range.prefix)) == ToHostOrder(range.network);
}

uint32_t HostCount(const Ipv4Range& range) {
  // The general formula fails here: a /31 would give 0 and a /32 would wrap below zero. A /20
  // gives 4096 - 2 = 4094.
  if (range.prefix >= 31) return range.prefix == 31 ? 2 : 1;
  return (uint32_t{1} << (32 - range.prefix)) - 2;
}

Ipv4 HostAt(const Ipv4Range& range, uint32_t index) {
  const uint32_t first = ToHostOrder(range.network) + (range.prefix >= 31 ? 0 : 1);
  return FromHostOrder(first + index);
}

std::optional<SubnetSettings> SubnetSettingsFromEnvironment(
    const std::function<const char*(const char*)>& lookup, std::string* error) {
  SubnetSettings s;
  std::string why;
  if (const char* text = lookup("LUMETRA_SUBNETS")) {
    auto ranges = ParseSubnetList(text, &why);
    if (!ranges) {
      Fail(error, "LUMETRA_SUBNETS: " + why);
      return std::nullopt;
    }
    s.ranges = std::move(*ranges);
  }
  if (const char* text = lookup("LUMETRA_SUBNET_RATE")) {
    const auto rate = ParseSubnetQueryRate(text, &why);
    if (!rate) {
      Fail(error, "LUMETRA_SUBNET_RATE: " + why);
      return std::nullopt;
    }
    s.queryRate = *rate;
  }
  return s;
}

std::optional<SubnetSettings> SubnetSettingsFromOptions(
    const std::vector<Ipv4Range>& ranges, std::optional<int> queryRate,
    const std::function<const char*(const char*)>& lookup, std::string* error) {
  // The environment is read first, so a bad variable fails the call even when an option would
  // override it.
  auto settings = SubnetSettingsFromEnvironment(lookup, error);
  if (!settings) return std::nullopt;
  // An empty option list counts as not given, so it cannot clear the environment's ranges.
  if (!ranges.empty()) settings->ranges = ranges;
  if (queryRate) settings->queryRate = *queryRate;
  return settings;
}

void SetSubnetSettings(SubnetSettings settings) {
  std::vector<Ipv4Range> unique;
  for (const Ipv4Range& r : settings.ranges) {
    // Only an equal network and prefix count as a duplicate; overlapping ranges are both kept.
    if (std::find(unique.begin(), unique.end(), r) == unique.end()) unique.push_back(r);
  }
  settings.ranges = std::move(unique);
  settings.queryRate = std::clamp(settings.queryRate, kMinSubnetQueryRate, kMaxSubnetQueryRate);
  std::lock_guard lock(gSettingsMutex);
  gSettings = std::move(settings);
}

SubnetSettings ActiveSubnetSettings() {
  std::lock_guard lock(gSettingsMutex);
  // The copy is made while the lock is held, so later changes do not reach the caller's settings.
  return gSettings;
}

bool InSearchedSubnets(const Ipv4& address) {
  std::lock_guard lock(gSettingsMutex);
  return std::any_of(gSettings.ranges.begin(), gSettings.ranges.end(),
                     [&](const Ipv4Range& r) { return RangeContains(r, address); });
}

}  // namespace lumetra
