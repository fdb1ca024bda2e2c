#include "protocol/command_request.h"

#include <algorithm>

#include "protocol/codec.h"
#include "protocol/device_routes.h"
#include "protocol/engine.h"

namespace lumetra {
namespace {

CommandSet MakeRequest(int32_t id, std::vector<uint8_t> value) {
  CommandSet request;
  request.commandId = id;
  // The size must be taken before the move below empties the parameter.
  request.valueLength = static_cast<int32_t>(value.size());
  request.value = std::move(value);
  return request;
}

// Hands the reply's value bytes to the caller when asked for.
void TakeReplyValue(CommandSet& reply, std::vector<uint8_t>* out) {
  if (out == nullptr) return;
  // A negative valueLength counts as 0 and one beyond the buffer is cut to it, so the resize never
  // pads.
  const size_t n =
      std::min(reply.value.size(), static_cast<size_t>(std::max(reply.valueLength, 0)));
  reply.value.resize(n);
  *out = std::move(reply.value);
}

}  // namespace

int ReadReplyData(std::span<const uint8_t> value, ReplyForm form, std::span<uint8_t> out) {
  const size_t offset = form == ReplyForm::kPlain ? 0 : 1;
  // With a status byte, 12 data bytes need a value of 13. This test also makes the read of
  // value[0] below valid.
  if (value.size() < offset + out.size()) return -1;
  if (form == ReplyForm::kStatusChecked && value[0] != 0) return -1;
  std::copy_n(value.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
  return 0;
}

int UnicastExchange(const Ipv4& device, int32_t id, std::span<const uint8_t> value,
                    std::vector<uint8_t>* replyValue) {
  const CommandSet request = MakeRequest(id, {value.begin(), value.end()});
  CommandSet reply;
  const int result = SendCommand(device, request, reply, id + 1);
  if (result == 0) TakeReplyValue(reply, replyValue);
  return result;
}

int BroadcastExchange(const Ipv4& target, const MacAddress& mac, int32_t id,
                      std::span<const uint8_t> args, std::vector<uint8_t>* replyValue) {
  std::vector<uint8_t> value(mac.begin(), mac.end());
  value.insert(value.end(), args.begin(), args.end());
  const CommandSet request = MakeRequest(id, std::move(value));
  CommandSet reply;
  // A device behind a router takes the same bytes at its own address.
  const int result =
      SendBroadcastCommand(ByMacDestination(target, mac), request, reply, id + 1, false);
  if (result == 0) TakeReplyValue(reply, replyValue);
  return result;
}

}  // namespace lumetra
