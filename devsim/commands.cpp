/*
 * Decides whether a request concerns a device, passes it to the command groups and builds their
 * replies. HandleCommand does not check the addressing, so IsAddressedTo has to be asked first.
 * The groups are tried in turn until one claims the identifier; they change the state through the
 * shared CommandContext and use the reply helpers, Reboot and FactoryReset from here.
 */
#include "devsim/commands.h"

#include <algorithm>

#include "devsim/command_parts.h"

namespace lumetra::devsim {

// Odd numbers are left out because they are replies: 81 answers 80.
bool IsBroadcastCommand(int32_t commandId) {
  return commandId >= 80 && commandId <= 108 && commandId % 2 == 0 && commandId != 106;
}

bool IsAddressedTo(const DeviceState& state, const RequestItem& request, bool directed) {
  if (request.commandId == kQueryCommand) {
    const auto& v = request.value;
    // A query value of 1 followed by a kind reaches only devices of that kind. Any other value, an
    // empty one included, concerns every device.
    return !(v.size() >= 2 && v[0] == 1 && v[1] != state.kind);
  }
  if (IsBroadcastCommand(request.commandId)) {
    // The size test comes first because std::equal reads as many bytes from the value as the
    // address has.
    return request.value.size() >= state.mac.size() &&
           std::equal(state.mac.begin(), state.mac.end(), request.value.begin());
  }
  return directed;
}

std::optional<ReplyItem> HandleCommand(CommandContext& ctx, const RequestItem& request) {
  std::optional<ReplyItem> answer;
  const bool tx = ctx.state.kind == kKindTx;
  // Stops at the first group that returns true. Its answer may still be empty, which means the
  // device stays silent.
  if (HandleQuery(ctx, request, answer) || HandleBroadcast(ctx, request, answer) ||
      HandleFirmware(ctx, request, answer) || HandleCommon(ctx, request, answer) ||
      (tx ? HandleTransmitter(ctx, request, answer) : HandleReceiver(ctx, request, answer))) {
    return answer;
  }
  return ReplyItem{kUnknownCommandReply, {}};
}

ReplyItem Plain(const RequestItem& request, std::vector<uint8_t> value) {
  return ReplyItem{static_cast<uint16_t>(request.commandId + 1), std::move(value)};
}

ReplyItem WithStatus(const RequestItem& request, std::span<const uint8_t> data) {
  std::vector<uint8_t> value{kStatusGood};
  value.insert(value.end(), data.begin(), data.end());
  return Plain(request, std::move(value));
}

ReplyItem SetStatus(const RequestItem& request, uint8_t status) {
  return Plain(request, {status});
}

std::vector<uint8_t> U16(uint16_t v) {
  std::vector<uint8_t> out(2);
  PutBe16(out.data(), v);
  return out;
}

std::vector<uint8_t> U32(uint32_t v) {
  std::vector<uint8_t> out(4);
  PutBe32(out.data(), v);
  return out;
}

std::vector<uint8_t> TextField(const std::string& text, size_t length) {
  std::vector<uint8_t> out(length, 0);
  // Longer text is cut and shorter text padded with zeros; text that fills the field has no zero
  // at its end.
  std::copy_n(text.begin(), std::min(text.size(), length), out.begin());
  return out;
}

void Reboot(CommandContext& ctx) {
  ++ctx.state.rebootCount;
  // A transfer or upgrade in progress is dropped, while the settings stay.
  ctx.state.upgrade = UpgradeState{};
}

void FactoryReset(CommandContext& ctx) {
  DeviceState& s = ctx.state;
  // The counters are saved first because the assignment below overwrites the whole state, the
  // upgrade included. Only the reset count rises; rebootCount keeps its value.
  const int reboots = s.rebootCount;
  const int resets = s.factoryResetCount;
  const int queries = s.queriesAnswered;
  s = ctx.factory;
  s.rebootCount = reboots;
  s.factoryResetCount = resets + 1;
  s.queriesAnswered = queries;
}

}  // namespace lumetra::devsim
