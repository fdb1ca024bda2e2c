// Reply reassembly (UDP and TCP) fed the input in random pieces, with random idle times, the way
// the receive loops feed it packet by packet. Both transports get the same pieces: they keep
// separate state, so they must end the same items.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "link/packet_io.h"
#include "protocol/codec.h"

using namespace lumetra;
using fuzz::Require;

namespace {

void CheckItem(const CommandSet& item, int consumed, int count) {
  Require(consumed >= 0 && consumed <= count, "consumed within the piece");
  if (item.status == kStatusComplete) {
    Require(item.hasValue, "a complete item has a value");
    Require(item.valueLength >= 0 && item.valueLength < 0xFFFF, "value length in range");
    Require(item.value.size() == static_cast<size_t>(item.valueLength), "value holds its length");
    Require(item.commandId >= 0 && item.commandId <= 0xFFFF, "identifier of 16 bits");
  } else {
    Require(!item.hasValue && item.value.empty() && item.valueLength == 0,
            "a failed item carries no value");
  }
}

bool SameItem(const CommandSet& a, const CommandSet& b) {
  return a.commandId == b.commandId && a.status == b.status && a.hasValue == b.hasValue &&
         a.valueLength == b.valueLength && a.value == b.value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  IptvResetReceiveState(in.ConsumeIntegralInRange<int>(1, 3000));
  while (in.remaining_bytes() > 0) {
    const size_t length = in.ConsumeIntegralInRange<size_t>(0, kReceiveBufferSize);
    const int idleMs = in.ConsumeIntegralInRange<int>(0, 3000);
    const std::vector<uint8_t> piece = in.ConsumeBytes<uint8_t>(length);
    const int count = static_cast<int>(piece.size());
    // A piece may hold several items: what follows an ended item is fed again, as a loop that
    // keeps reading would.
    int offset = 0;
    int idle = idleMs;
    while (offset <= count) {
      CommandSet udpItem, tcpItem;
      int udpUsed = -1, tcpUsed = -1;
      const uint8_t* p = piece.data() + offset;
      const int udpEnded = AssembleReply(false, p, count - offset, idle, udpItem, &udpUsed);
      const int tcpEnded = AssembleReply(true, p, count - offset, idle, tcpItem, &tcpUsed);
      Require(udpEnded == tcpEnded && udpUsed == tcpUsed, "transports agree");
      if (udpEnded == 0) {
        Require(udpUsed == 0, "nothing reported consumed when no item ended");
        Require(CurrentReplyAssembly(false).state <= 3, "assembly waits in a reading state");
        break;
      }
      CheckItem(udpItem, udpUsed, count - offset);
      Require(SameItem(udpItem, tcpItem), "transports end the same item");
      Require(CurrentReplyAssembly(false).state == 0, "an ended item resets the assembly");
      if (udpUsed == 0) break;  // the item ended without taking bytes (state 2 from a prior piece)
      offset += udpUsed;
      idle = 0;
    }
  }
  return 0;
}
