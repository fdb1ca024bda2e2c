// AES-256-CBC of one packet, each packet on its own from the configured IV.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "link/cipher_settings.h"

namespace lumetra {

// PKCS#7-padded encryption. Logs the ciphertext length and bytes as the link does.
// On failure writes the cipher error to standard error and returns false.
bool AesEncrypt(std::span<const uint8_t> plaintext, std::vector<uint8_t>& ciphertext,
                const CipherSettings& settings = ActiveCipherSettings());

// Decryption of whole 16-byte blocks with padding off: the output has the input's length.
// `data.size()` must be a multiple of 16. Returns false when the cipher refuses.
bool AesDecryptBlocks(std::span<const uint8_t> data, uint8_t* out,
                      const CipherSettings& settings = ActiveCipherSettings());

}  // namespace lumetra
