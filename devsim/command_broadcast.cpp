// Commands 80..108: addressed by the hardware address at the head of the value.
#include <algorithm>

#include "devsim/command_parts.h"

namespace lumetra::devsim {

// Does not compare the hardware address itself: that is the job of IsAddressedTo, which has to be
// asked first.
bool HandleBroadcast(CommandContext& ctx, const RequestItem& request,
                     std::optional<ReplyItem>& answer) {
  if (!IsBroadcastCommand(request.commandId)) return false;
  DeviceState& s = ctx.state;
  constexpr size_t kMac = 6;
  // Keeps the unsigned subtraction for `n` from wrapping around.
  if (request.value.size() < kMac) {
    answer = SetStatus(request, kStatusBadValue);
    return true;
  }
  // Offsets from here on count from the end of the address: an 8-byte value of command 80 leaves n
  // = 2, just enough for the group.
  const uint8_t* v = request.value.data() + kMac;
  const size_t n = request.value.size() - kMac;
  // Writes the refusal itself, so a case whose check fails only breaks and the command still
  // counts as handled. Longer values pass and their surplus is ignored.
  auto needs = [&](size_t length) {
    if (n >= length) return true;
    answer = SetStatus(request, kStatusBadValue);
    return false;
  };
  switch (request.commandId) {
    case 80:
      if (needs(2)) {
        s.groupId = Be16(v);
        answer = SetStatus(request, kStatusGood);
      }
      break;
    case 82:
      answer = WithStatus(request, U16(s.groupId));
      break;
    case 84:
      if (needs(kNameFieldLength)) {
        s.name = NameFromField(v);
        answer = SetStatus(request, kStatusGood);
      }
      break;
    case 86:
      // Goes out without a status byte, so the text starts at the first byte of the reply.
      answer = Plain(request, TextField(s.name, kNameFieldLength));
      break;
    case 88:
      if (needs(1)) {
        s.deviceId = v[0];
        answer = SetStatus(request, kStatusGood);
      }
      break;
    case 90: {
      const uint8_t id[] = {static_cast<uint8_t>(s.deviceId)};
      answer = WithStatus(request, id);
      break;
    }
    case 92:
      if (needs(12)) {
        // Nothing is written until all 12 bytes are known to be there, so a setup is never half
        // applied. The query record reports s.address, which this leaves alone.
        std::copy_n(v, 4, s.ip.begin());
        std::copy_n(v + 4, 4, s.mask.begin());
        std::copy_n(v + 8, 4, s.gateway.begin());
        answer = SetStatus(request, kStatusGood);
      }
      break;
    case 94: {
      std::vector<uint8_t> setup(s.ip.begin(), s.ip.end());
      setup.insert(setup.end(), s.mask.begin(), s.mask.end());
      setup.insert(setup.end(), s.gateway.begin(), s.gateway.end());
      answer = WithStatus(request, setup);
      break;
    }
    case 96: {
      const uint8_t dhcp[] = {static_cast<uint8_t>(s.dhcp ? 1 : 0)};
      answer = WithStatus(request, dhcp);
      break;
    }
    case 98:
      if (needs(1)) {
        // Only the byte 1 turns DHCP on here; unicast command 1 takes any nonzero byte.
        s.dhcp = v[0] == 1;
        answer = SetStatus(request, kStatusGood);
      }
      break;
    case 100:
      Reboot(ctx);
      answer = SetStatus(request, kStatusGood);
      break;
    case 102:
      FactoryReset(ctx);
      answer = SetStatus(request, kStatusGood);
      break;
    case 104:
      ++s.param104Count;
      answer = SetStatus(request, kStatusGood);
      break;
    case 108:
      if (needs(2)) {
        s.param108 = Be16(v);
        answer = SetStatus(request, kStatusGood);
      }
      break;
    // Not reached at present, as IsBroadcastCommand admits just the identifiers that have a case
    // above. An identifier added there without a case would fall through to the other groups.
    default:
      return false;
  }
  return true;
}

}  // namespace lumetra::devsim
