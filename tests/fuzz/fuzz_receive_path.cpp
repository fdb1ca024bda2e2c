// The receive path from the bytes a socket delivers: deciphering (whole cipher blocks, a partial
// block dropped), the reply envelope check and reassembly, then the reply check, as the request
// engine runs them packet by packet. The first byte chooses the transport and whether the
// packets are taken as ciphertext (what a hostile sender controls) or enciphered first, so that
// mutations of the plaintext reach the envelope check and reassembly through the real decipher.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "link/cipher.h"
#include "link/packet_io.h"
#include "protocol/codec.h"
#include "protocol/engine.h"

using namespace lumetra;
using fuzz::Require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint8_t flags = in.ConsumeIntegral<uint8_t>();
  const bool tcp = (flags & 1) != 0;
  const bool encipherFirst = (flags & 2) != 0;
  const int32_t expectedId = in.ConsumeIntegral<uint16_t>();
  IptvResetReceiveState(2000);
  int packets = 0;
  while (in.remaining_bytes() > 0 && packets++ < 8) {
    const size_t length = in.ConsumeIntegralInRange<size_t>(0, kReceiveBufferSize);
    std::vector<uint8_t> packet = in.ConsumeBytes<uint8_t>(length);
    const std::vector<uint8_t> plain = packet;
    if (encipherFirst) {
      std::vector<uint8_t> cipher;
      Require(AesEncrypt(packet, cipher), "enciphering works");
      packet = std::move(cipher);
    }
    // What the socket read delivers: at most one receive buffer.
    uint8_t buffer[kReceiveBufferSize];
    const int count = static_cast<int>(std::min(packet.size(), sizeof buffer));
    if (count > 0) std::memcpy(buffer, packet.data(), static_cast<size_t>(count));
    const int n = DecipherPacket(buffer, count);
    Require(n >= 0 && n <= count && n % 16 == 0, "deciphered whole blocks within the packet");
    for (int i = n; i < count; ++i) Require(buffer[i] == 0, "dropped bytes are zeroed");
    if (encipherFirst) {
      const size_t same = std::min(plain.size(), static_cast<size_t>(n));
      Require(std::equal(plain.begin(), plain.begin() + static_cast<long>(same), buffer),
              "deciphering gives back the plaintext");
    }
    if (n == 0) continue;

    CommandSet reply;
    if (AssembleReply(tcp, buffer, n, 0, reply, nullptr) != 1) continue;
    const int check = CheckReply(reply, expectedId);
    Require(check >= kResultOtherItem && check <= kResultOk, "a known reply result");
    if (check == kResultOk) {
      Require(reply.value.size() == static_cast<size_t>(reply.valueLength),
              "an accepted reply holds its value");
    }
    ResetReplyAssembly(tcp);
  }
  return 0;
}
