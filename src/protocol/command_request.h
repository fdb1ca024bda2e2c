// The steps every catalogue command shares: build the request item, run it through the
// engine, and read the data out of the reply value without reading past its end.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "link/ipv4.h"

namespace lumetra {

// Where a reply value keeps its data.
enum class ReplyForm {
  kPlain,          // data from byte 0
  kStatusSkipped,  // byte 0 is a status byte that is not examined; data from byte 1
  kStatusChecked,  // byte 0 is a status byte that must be 0; data from byte 1
};

// Copies out.size() data bytes of a reply value laid out in `form`. Returns -1 and leaves
// `out` untouched when the value is shorter than that layout or a checked status is not 0.
int ReadReplyData(std::span<const uint8_t> value, ReplyForm form, std::span<uint8_t> out);

// One unicast request (TCP) with reply id = id + 1. The reply value goes to *replyValue when
// one is asked for (empty when the reply carried none). 0 on success, -1 on failure.
int UnicastExchange(const Ipv4& device, int32_t id, std::span<const uint8_t> value,
                    std::vector<uint8_t>* replyValue = nullptr);

// One broadcast request (UDP) whose value is the hardware address followed by `args`.
int BroadcastExchange(const Ipv4& target, const MacAddress& mac, int32_t id,
                      std::span<const uint8_t> args, std::vector<uint8_t>* replyValue = nullptr);

}  // namespace lumetra
