/*
 * Supplies the cipher key and IV of the simulated devices. The built-in texts are the starting
 * point, the environment may replace either one, and the result is kept for the whole run. The
 * lookup is passed in, so the reading can be run without touching the process environment.
 */
#include "devsim/device_key.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lumetra::devsim {
namespace {

// N comes from the target array. A text of another length leaves the target unchanged.
template <size_t N>
bool Take(const char* name, const char* text, std::array<uint8_t, N>& out, std::string* error) {
  const size_t length = std::strlen(text);
  if (length != N) {
    if (error) {
      *error = std::string(name) + " must be exactly " + std::to_string(N) + " bytes long (got " +
               std::to_string(length) + ")";
    }
    return false;
  }
  std::copy_n(reinterpret_cast<const uint8_t*>(text), N, out.begin());
  return true;
}

}  // namespace

DeviceKey FactoryDeviceKey() {
  // The texts themselves are the key and IV (their character codes, not hexadecimal).
  DeviceKey k;
  Take("key", "d0b6e1f9c27a5b3e08d4f6a1c9e3b72f", k.key, nullptr);
  Take("IV", "b19e04fd2a6c83d7", k.iv, nullptr);
  return k;
}

std::optional<DeviceKey> DeviceKeyFromEnvironment(
    const std::function<const char*(const char*)>& lookup, std::string* error) {
  // Each variable replaces its own half only. A variable that is set but empty has length 0 and is
  // refused, unlike an unset one.
  DeviceKey k = FactoryDeviceKey();
  if (const char* key = lookup("LUMETRA_AES_KEY");
      key && !Take("LUMETRA_AES_KEY", key, k.key, error)) {
    return std::nullopt;
  }
  if (const char* iv = lookup("LUMETRA_AES_IV"); iv && !Take("LUMETRA_AES_IV", iv, k.iv, error)) {
    return std::nullopt;
  }
  return k;
}

const DeviceKey& ActiveDeviceKey() {
  // Initialised once, even when several threads call at the same time; later changes to the
  // environment have no effect.
  static const DeviceKey key = [] {
    std::string error;
    auto k = DeviceKeyFromEnvironment([](const char* name) { return std::getenv(name); }, &error);
    if (!k) {
      std::fprintf(stderr, "lumetra-devsim: bad cipher setting: %s\n", error.c_str());
      std::exit(2);
    }
    return *k;
  }();
  return key;
}

}  // namespace lumetra::devsim
