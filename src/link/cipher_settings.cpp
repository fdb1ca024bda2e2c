/*
 * Builds the cipher key and IV from built-in texts, lets two environment variables replace them,
 * and keeps the result for the life of the process. Loading happens once, inside
 * ActiveCipherSettings, and a bad value ends the program there instead of falling back to the
 * default.
 */
#include "link/cipher_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lumetra {
namespace {

// Default texts shared by every device in the field; overridable through the environment.
constexpr char kDefaultKeyText[] = "d0b6e1f9c27a5b3e08d4f6a1c9e3b72f";
constexpr char kDefaultIvText[] = "b19e04fd2a6c83d7";

template <size_t N>
bool CopyText(const char* name, const char* text, std::array<uint8_t, N>& out, std::string* error) {
  // The characters themselves become the bytes, with no hexadecimal decoding, so a 32-byte key is
  // 32 characters. On a mismatch `out` keeps its old content.
  const size_t len = std::strlen(text);
  if (len != N) {
    if (error) {
      *error = std::string(name) + " must be exactly " + std::to_string(N) + " bytes long (got " +
               std::to_string(len) + ")";
    }
    return false;
  }
  std::copy_n(reinterpret_cast<const uint8_t*>(text), N, out.begin());
  return true;
}

CipherSettings LoadOrExit() {
  std::string error;
  auto settings =
      CipherSettingsFromEnvironment([](const char* n) { return std::getenv(n); }, &error);
  if (!settings) {
    std::fprintf(stderr, "lumetra: bad cipher setting: %s\n", error.c_str());
    std::exit(2);
  }
  return *settings;
}

}  // namespace

CipherSettings DefaultCipherSettings() {
  CipherSettings s;
  CopyText("key", kDefaultKeyText, s.key, nullptr);
  CopyText("iv", kDefaultIvText, s.iv, nullptr);
  return s;
}

std::optional<CipherSettings> CipherSettingsFromEnvironment(const EnvLookup& lookup,
                                                            std::string* error) {
  // Starting from the defaults lets either variable be set alone. One that is set but empty has
  // length 0 and is refused.
  CipherSettings s = DefaultCipherSettings();
  if (const char* key = lookup("LUMETRA_AES_KEY")) {
    if (!CopyText("LUMETRA_AES_KEY", key, s.key, error)) return std::nullopt;
  }
  if (const char* iv = lookup("LUMETRA_AES_IV")) {
    if (!CopyText("LUMETRA_AES_IV", iv, s.iv, error)) return std::nullopt;
  }
  return s;
}

const CipherSettings& ActiveCipherSettings() {
  // Initialised once even when threads race here; later changes to the environment have no effect.
  static const CipherSettings settings = LoadOrExit();
  return settings;
}

void RequireCipherSettings() {
  (void)ActiveCipherSettings();
}

}  // namespace lumetra
