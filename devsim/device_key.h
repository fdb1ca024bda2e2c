// The devices' AES-256-CBC key and IV: the same environment settings as the console
// (LUMETRA_AES_KEY, LUMETRA_AES_IV), read here with the devices' own default texts so that
// the simulator shares no cipher setting with the console's code.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lumetra::devsim {

struct DeviceKey {
  std::array<uint8_t, 32> key{};
  std::array<uint8_t, 16> iv{};
};

// The key and IV every device ships with.
DeviceKey FactoryDeviceKey();

// Reads the two variables through `lookup` (nullptr = unset); a value of the wrong length
// gives nullopt and a message naming the variable in `error`.
std::optional<DeviceKey> DeviceKeyFromEnvironment(
    const std::function<const char*(const char*)>& lookup, std::string* error);

// The key in force, read from the process environment on first use; a bad value prints a
// clear message and ends the program with exit code 2.
const DeviceKey& ActiveDeviceKey();

}  // namespace lumetra::devsim
