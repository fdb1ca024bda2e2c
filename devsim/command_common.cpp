// Unicast commands that transmitters and receivers share (1..53, 240, 498, 500).
#include <algorithm>

#include "devsim/command_parts.h"

namespace lumetra::devsim {
namespace {

constexpr size_t kBlobLengthField = 4;

// Same order as command 3 reads, so the reply to 25 without its status byte is a valid value for
// 3.
std::vector<uint8_t> IpSetupBytes(const DeviceState& s) {
  std::vector<uint8_t> out(s.ip.begin(), s.ip.end());
  out.insert(out.end(), s.mask.begin(), s.mask.end());
  out.insert(out.end(), s.gateway.begin(), s.gateway.end());
  return out;
}

std::vector<uint8_t> Byte(bool flag) {
  return {static_cast<uint8_t>(flag ? 1 : 0)};
}

}  // namespace

// Serves both kinds of device and runs before the handler of the kind, so an identifier added here
// hides the same one there. Values start at byte 0, with no hardware address in front.
bool HandleCommon(CommandContext& ctx, const RequestItem& request,
                  std::optional<ReplyItem>& answer) {
  DeviceState& s = ctx.state;
  const auto& value = request.value;
  const uint8_t* v = value.data();
  // A set whose value is shorter than its layout changes nothing and answers status 1.
  auto needs = [&](size_t length) {
    if (value.size() >= length) return true;
    answer = SetStatus(request, kStatusBadValue);
    return false;
  };
  auto done = [&] { answer = SetStatus(request, kStatusGood); };

  switch (request.commandId) {
    case 1:
      if (needs(1)) {
        s.dhcp = v[0] != 0;
        // An ordinary set ends the override: at -1, command 21 reports s.dhcp again.
        s.oddDhcp = -1;
        done();
      }
      break;
    case 3:
      if (needs(12)) {
        std::copy_n(v, 4, s.ip.begin());
        std::copy_n(v + 4, 4, s.mask.begin());
        std::copy_n(v + 8, 4, s.gateway.begin());
        done();
      }
      break;
    case 5:
      if (needs(2)) {
        s.groupId = Be16(v);
        done();
      }
      break;
    case 7:
      if (needs(4)) {
        s.baudrate = Be32(v);
        done();
      }
      break;
    case 9:
      if (needs(6)) {
        // IsAddressedTo matches broadcast commands against s.mac, so from now on they reach this
        // device only under the new address.
        std::copy_n(v, 6, s.mac.begin());
        done();
      }
      break;
    case 11:
      if (needs(16)) {
        std::copy_n(v, 16, s.param11.begin());
        done();
      }
      break;
    case 13:
      // The temporary vector lives until the end of the statement and WithStatus copies its bytes,
      // so the span it receives stays valid long enough.
      answer = WithStatus(request, Byte(s.lanUp));
      break;
    case 15:
      answer = WithStatus(request, Byte(s.hdcp));
      break;
    case 17:
      answer = WithStatus(request, Byte(s.videoLocked));
      break;
    case 19:
      answer = WithStatus(request, U16(s.groupId));
      break;
    case 21:
      // An oddDhcp of 0 or more is sent as it stands, which lets a device report a byte other than
      // 0 and 1: 7 gives the reply 0, 7.
      answer =
          WithStatus(request, s.oddDhcp >= 0 ? std::vector<uint8_t>{static_cast<uint8_t>(s.oddDhcp)}
                                             : Byte(s.dhcp));
      break;
    case 23:
      answer = WithStatus(request, U32(s.baudrate));
      break;
    case 25:
      answer = WithStatus(request, IpSetupBytes(s));
      break;
    case 27:
      answer = WithStatus(request, std::vector<uint8_t>(s.mac.begin(), s.mac.end()));
      break;
    case 29:
      // The sender has to fill the whole field; a short name without padding is refused.
      if (needs(kNameFieldLength)) {
        s.name = NameFromField(v);
        done();
      }
      break;
    case 31:
      answer = Plain(request, TextField(s.name, kNameFieldLength));
      break;
    case 35:
      // Replaces the whole state behind `s`. The answer is built from the request alone, so it can
      // follow the reset.
      FactoryReset(ctx);
      done();
      break;
    case 41:
      // Command 11 stores 16 bytes, of which the first 12 are reported; command 45 returns its
      // block whole.
      answer = Plain(request, std::vector<uint8_t>(s.param11.begin(), s.param11.begin() + 12));
      break;
    case 43:
      if (needs(16)) {
        std::copy_n(v, 16, s.param43.begin());
        done();
      }
      break;
    case 45:
      answer = Plain(request, std::vector<uint8_t>(s.param43.begin(), s.param43.end()));
      break;
    case 47:
      if (needs(1)) {
        s.multicast = v[0] != 0;
        done();
      }
      break;
    case 49:
      answer = Plain(request, Byte(s.multicast));
      break;
    case 51:
      if (needs(1)) {
        s.param51 = v[0];
        done();
      }
      break;
    case 53:
      answer = WithStatus(request, std::vector<uint8_t>{s.param51});
      break;
    case 240:
      Reboot(ctx);
      done();
      break;
    case 498:
      // u32 length L, then exactly L bytes.
      if (needs(kBlobLengthField)) {
        const uint32_t length = Be32(v);
        // Cannot wrap, because needs() has seen the four length bytes. A 7-byte value must
        // announce 3; announcing 2 or 4 is refused and the old blob stays. Four zero bytes alone
        // store an empty blob.
        if (value.size() - kBlobLengthField != length) {
          answer = SetStatus(request, kStatusBadValue);
        } else {
          s.blob.assign(value.begin() + kBlobLengthField, value.end());
          done();
        }
      }
      break;
    case 500: {
      // Mirrors the layout of command 498, length first and no status byte, so the reply can be
      // sent back as a set. An empty blob gives four zero bytes.
      std::vector<uint8_t> out = U32(static_cast<uint32_t>(s.blob.size()));
      out.insert(out.end(), s.blob.begin(), s.blob.end());
      answer = Plain(request, std::move(out));
      break;
    }
    default:
      return false;
  }
  return true;
}

}  // namespace lumetra::devsim
