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

// `count` addresses from `first` on, counted across 127.x.y.z and skipping those whose last
// octet is 0 or 255. nullopt (with a message) when `first` is outside 127.0.0.0/8 or the
// range would run past 127.255.255.254.
std::optional<std::vector<Ipv4>> DeviceAddresses(const Ipv4& first, size_t count,
                                                 std::string* error);

// Transmitters first (kind 1), then receivers (kind 0): names like "Lobby Tx 1", unique
// locally administered hardware addresses, channels and device identifiers, all derived
// from `seed`.
std::vector<DeviceState> MakeFactoryStates(int txCount, int rxCount,
                                           const std::vector<Ipv4>& addresses, uint32_t seed);

}  // namespace lumetra::devsim
