// AES-256-CBC key and initialisation vector: settings with the protocol's default texts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lumetra {

struct CipherSettings {
  std::array<uint8_t, 32> key{};
  std::array<uint8_t, 16> iv{};
};

// The protocol's default key and IV (the character codes of the default texts).
CipherSettings DefaultCipherSettings();

// Reads LUMETRA_AES_KEY and LUMETRA_AES_IV through `lookup` (nullptr = unset).
// A value of the wrong length yields nullopt and a message in `error`.
using EnvLookup = std::function<const char*(const char*)>;
std::optional<CipherSettings> CipherSettingsFromEnvironment(const EnvLookup& lookup,
                                                            std::string* error);

// The settings in force. Loaded from the process environment on first use; a bad value
// prints a clear message and ends the program with exit code 2.
const CipherSettings& ActiveCipherSettings();

// Loads the settings now, so that a bad value stops the program at start-up.
void RequireCipherSettings();

}  // namespace lumetra
