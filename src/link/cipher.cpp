/*
 * Encrypts and decrypts single packets with OpenSSL, reusing a context per thread so that a packet
 * costs no allocation of one. Encryption adds padding and sizes its own output; decryption leaves
 * any padding bytes in the output, for the caller to deal with.
 */
#include "link/cipher.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "link/log.h"

namespace lumetra {
namespace {

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// One context per thread and direction, re-initialised for every packet (each packet starts
// from the IV).
EVP_CIPHER_CTX* EncryptContext() {
  // Created on the thread's first call and freed when the thread ends; null if the allocation
  // failed, which the callers check before use.
  thread_local CtxPtr ctx(EVP_CIPHER_CTX_new());
  return ctx.get();
}
EVP_CIPHER_CTX* DecryptContext() {
  thread_local CtxPtr ctx(EVP_CIPHER_CTX_new());
  return ctx.get();
}

void ReportEncryptError(const char* what) {
  std::fprintf(stderr, "%s: %s\n", what, std::strerror(errno));
}

}  // namespace

bool AesEncrypt(std::span<const uint8_t> plaintext, std::vector<uint8_t>& ciphertext,
                const CipherSettings& settings) {
  EVP_CIPHER_CTX* ctx = EncryptContext();
  // Padding adds 1 to 16 bytes, so this is always enough: 20 bytes become 32, and 16 also become
  // 32. The resize below trims the excess.
  ciphertext.resize(plaintext.size() + 16);
  int len = 0;
  int total = 0;
  if (!ctx ||
      EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, settings.key.data(),
                         settings.iv.data()) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx, 1) != 1 ||
      EVP_EncryptUpdate(ctx, ciphertext.data(), &len, plaintext.data(),
                        static_cast<int>(plaintext.size())) != 1) {
    ReportEncryptError("\n Error,ENCRYPR_UPDATE:");
    ciphertext.clear();
    return false;
  }
  total = len;
  if (EVP_EncryptFinal_ex(ctx, ciphertext.data() + total, &len) != 1) {
    ReportEncryptError("\n Error,ENCRYPT_FINAL:");
    ciphertext.clear();
    return false;
  }
  total += len;
  ciphertext.resize(static_cast<size_t>(total));
  LogLine("Encrypted Hexadecimal Unsigned Numbers: %d\n", total);
  LogByteDump("", ciphertext);
  return true;
}

bool AesDecryptBlocks(std::span<const uint8_t> data, uint8_t* out, const CipherSettings& settings) {
  if (data.size() % 16 != 0) return false;
  // Nothing to decrypt counts as success, and `out` is not touched.
  if (data.empty()) return true;
  EVP_CIPHER_CTX* ctx = DecryptContext();
  int len = 0;
  if (!ctx ||
      EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, settings.key.data(),
                         settings.iv.data()) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx, 0) != 1 ||
      EVP_DecryptUpdate(ctx, out, &len, data.data(), static_cast<int>(data.size())) != 1) {
    return false;
  }
  // With padding off and whole blocks given, the final step has no bytes left to write, so `out`
  // needs room for data.size() bytes and no more.
  int tail = 0;
  return EVP_DecryptFinal_ex(ctx, out + len, &tail) == 1;
}

}  // namespace lumetra
