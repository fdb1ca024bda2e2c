// The seeded factory state of every simulated device and the addresses they serve on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devsim/device_state.h"
#include "link/ipv4.h"

namespace lumetra::devsim {

inline constexpr int kMaxDevices = 10000;

// The blocks devices may be placed in: loopback, or a private range (10.0.0.0/8,
// 172.16.0.0/12, 192.168.0.0/16) that a test's own network namespace routes (devices behind a
// router). The block holding `address`, as its first address and prefix, or nullopt.
std::optional<std::pair<Ipv4, int>> DeviceAddressBlock(const Ipv4& address);
bool IsLoopbackAddress(const Ipv4& address);

// `count` addresses from `first` on, counted across the block of `first` and skipping those
// whose last octet is 0 or 255. nullopt (with a message) when `first` is in no such block or
// the range would run past the block's last host.
std::optional<std::vector<Ipv4>> DeviceAddresses(const Ipv4& first, size_t count,
                                                 std::string* error);

// Transmitters first (kind 1), then receivers (kind 0): names like "Lobby Tx 1", unique
// locally administered hardware addresses, channels and device identifiers, all derived
// from `seed`.
std::vector<DeviceState> MakeFactoryStates(int txCount, int rxCount,
                                           const std::vector<Ipv4>& addresses, uint32_t seed);

}  // namespace lumetra::devsim
