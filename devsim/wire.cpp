/*
 * Turns a packet into a checked request and a reply's parts into a packet, for the simulated
 * devices. On the way in, DecipherPacket's output goes to ParseRequest. On the way out, the
 * envelope and the item behind it need PadWithZeros before EncipherPacket, which gives nothing for
 * a partial block. Both directions run through RunCipher with the active device key.
 */
#include "devsim/wire.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

#include "devsim/device_key.h"

namespace lumetra::devsim {
namespace {

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// The sum is kept modulo 256: F0 + 20 (hex) is 110, which gives 10.
uint8_t Sum(std::span<const uint8_t> bytes) {
  unsigned s = 0;
  for (uint8_t b : bytes) s += b;
  return static_cast<uint8_t>(s);
}

// One packet through AES-256-CBC from the IV with padding off: output length = input length.
std::optional<std::vector<uint8_t>> RunCipher(bool encrypt, std::span<const uint8_t> in) {
  // Zero is a multiple of 16 too, so empty input needs its own test.
  if (in.empty() || in.size() % kBlockLength != 0) return std::nullopt;
  const DeviceKey& k = ActiveDeviceKey();
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  // One block more than the input, the room EVP_CipherUpdate may ask for.
  std::vector<uint8_t> out(in.size() + kBlockLength);
  int len = 0;
  int tail = 0;
  // Padding must be off before the final call, which would otherwise add a block when enciphering
  // and demand valid padding bytes when deciphering.
  if (!ctx ||
      EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k.key.data(), k.iv.data(),
                        encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
      EVP_CipherUpdate(ctx.get(), out.data(), &len, in.data(), static_cast<int>(in.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), out.data() + len, &tail) != 1) {
    return std::nullopt;
  }
  out.resize(static_cast<size_t>(len + tail));
  return out;
}

}  // namespace

std::optional<std::vector<uint8_t>> DecipherPacket(std::span<const uint8_t> packet) {
  return RunCipher(false, packet);
}

std::vector<uint8_t> EncipherPacket(std::span<const uint8_t> plaintext) {
  return RunCipher(true, plaintext).value_or(std::vector<uint8_t>{});
}

std::optional<Request> ParseRequest(std::span<const uint8_t> plaintext, std::string* why) {
  auto fail = [why](const char* reason) -> std::optional<Request> {
    if (why) *why = reason;
    return std::nullopt;
  };
  // The smallest packet has 14 + 6 + 1 = 21 bytes, so the fixed offsets read below, up to item[5],
  // lie inside it.
  if (plaintext.size() < kEnvelopeLength + kItemHeaderLength + 1) return fail("packet too short");
  if (std::memcmp(plaintext.data(), kMagic, kMagicLength) != 0) return fail("no IPTV_CMD magic");
  const uint8_t* item = plaintext.data() + kEnvelopeLength;
  if (item[0] != kItemStartByte) return fail("no item start byte");
  // Covers identifier and length but not the start byte, and comes before the length is used.
  if (Sum({item + 1, 4}) != item[5]) return fail("header checksum wrong");
  const size_t declared = Be16(item + 3);
  // The length counts the checksum byte, so 0 would wrap around in the subtraction below.
  if (declared == 0) return fail("item length 0");
  // A length of 5 means 4 value bytes with their checksum at item[10], so the packet needs at
  // least 25 bytes. Bytes behind the item are allowed, since padding stays there.
  if (kEnvelopeLength + kItemHeaderLength + declared > plaintext.size()) {
    return fail("item longer than the packet");
  }
  const size_t valueLength = declared - 1;
  const std::span<const uint8_t> value(item + kItemHeaderLength, valueLength);
  if (Sum(value) != item[kItemHeaderLength + valueLength]) return fail("value checksum wrong");

  Request r;
  std::memcpy(r.consoleIp.data(), plaintext.data() + kMagicLength, 4);
  r.consolePort = Be16(plaintext.data() + 12);
  r.item.commandId = Be16(item + 1);
  r.item.value.assign(value.begin(), value.end());
  return r;
}

std::vector<uint8_t> EncodeItem(uint16_t commandId, std::span<const uint8_t> value,
                                uint8_t headerChecksumDelta, uint8_t valueChecksumDelta) {
  std::vector<uint8_t> out(kItemHeaderLength + value.size() + 1);
  out[0] = kItemStartByte;
  PutBe16(&out[1], commandId);
  // The value may have at most kMaxItemValue bytes, or length plus one no longer fits in 16 bits.
  PutBe16(&out[3], static_cast<uint16_t>(value.size() + 1));
  // Sums bytes 1 to 4, so identifier and length must be written first.
  out[5] = static_cast<uint8_t>(Sum({&out[1], 4}) + headerChecksumDelta);
  std::copy(value.begin(), value.end(), out.begin() + kItemHeaderLength);
  out.back() = static_cast<uint8_t>(Sum(value) + valueChecksumDelta);
  return out;
}

std::vector<uint8_t> ReplyEnvelope(const Ipv4& deviceAddress, bool tcp) {
  std::vector<uint8_t> out(kEnvelopeLength);
  std::memcpy(out.data(), kMagic, kMagicLength);
  std::copy(deviceAddress.begin(), deviceAddress.end(), out.begin() + kMagicLength);
  PutBe16(&out[12], tcp ? kCommandPortTcp : kCommandPortUdp);
  return out;
}

void PadWithZeros(std::vector<uint8_t>& plaintext) {
  // Rounds up: 21 bytes become 32, while 32 stay 32 and empty stays empty.
  plaintext.resize((plaintext.size() + kBlockLength - 1) / kBlockLength * kBlockLength, 0);
}

}  // namespace lumetra::devsim
