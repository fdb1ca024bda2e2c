// Unicast commands of receivers (257..270).
#include "devsim/command_parts.h"

namespace lumetra::devsim {

// Transmitters use the same identifiers with other meanings, so HandleCommand must choose between
// the two handlers by kind.
bool HandleReceiver(CommandContext& ctx, const RequestItem& request,
                    std::optional<ReplyItem>& answer) {
  DeviceState& s = ctx.state;
  const auto& value = request.value;
  switch (request.commandId) {
    case 257:
      if (!value.empty()) {
        s.screenOn = value[0] != 0;
        // An ordinary set ends the override, so command 261 follows screenOn again.
        s.oddScreenMode = -1;
        answer = SetStatus(request, kStatusGood);
      } else {
        answer = SetStatus(request, kStatusBadValue);
      }
      break;
    case 259: {
      const uint8_t p[] = {s.param259};
      answer = WithStatus(request, p);
      break;
    }
    case 261: {
      // An oddScreenMode of 0 or more is sent as it stands, even if it is neither 0 nor 1.
      const uint8_t on[] = {static_cast<uint8_t>(s.oddScreenMode >= 0 ? s.oddScreenMode
                                                 : s.screenOn         ? 1
                                                                      : 0)};
      answer = WithStatus(request, on);
      break;
    }
    case 263: {  // the transmitter whose channel the receiver shows
      std::optional<Ipv4> tx;
      // Looked up at each request by the current group, so a receiver moved to another channel
      // reports the new transmitter at once. Without a lookup function, or without a match, the
      // stored txIp is the answer.
      if (ctx.transmitterOnChannel) tx = ctx.transmitterOnChannel(s.groupId);
      const Ipv4 ip = tx.value_or(s.txIp);
      answer = Plain(request, std::vector<uint8_t>(ip.begin(), ip.end()));
      break;
    }
    case 265:
      if (!value.empty()) {
        s.osdMode = value[0];
        answer = SetStatus(request, kStatusGood);
      } else {
        answer = SetStatus(request, kStatusBadValue);
      }
      break;
    case 267:
      answer = Plain(request, {s.osdMode});
      break;
    case 269:
      // No status byte here: the version text starts at the first byte.
      answer = Plain(request, TextField(s.rxVersion, kVersionFieldLength));
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace lumetra::devsim
