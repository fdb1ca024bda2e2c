// Unicast commands of transmitters (257..272).
#include "devsim/command_parts.h"

namespace lumetra::devsim {
namespace {

// The block count travels in one byte: a list of 300 is reported as 255, followed by 255 blocks.
constexpr size_t kMaxReportedBlocks = 255;

}  // namespace

// Tried last, after the groups both kinds share. Commands that set something check the length
// before touching the value, so an empty value is refused without being read.
bool HandleTransmitter(CommandContext& ctx, const RequestItem& request,
                       std::optional<ReplyItem>& answer) {
  DeviceState& s = ctx.state;
  const auto& value = request.value;
  const uint8_t* v = value.data();
  switch (request.commandId) {
    case 257:  // bitrate: index, u16 kbps
      // The order matters: the length test makes v[0] readable, and the index test then keeps the
      // write inside bitrates.
      if (value.size() >= 3 && v[0] < s.bitrates.size()) {
        s.bitrates[v[0]] = Be16(v + 1);
        answer = SetStatus(request, kStatusGood);
      } else {
        answer = SetStatus(request, kStatusBadValue);
      }
      break;
    case 259: {  // block list: status, head, count, blocks of 128 bytes
      std::vector<uint8_t> out(s.blockListHead.begin(), s.blockListHead.end());
      // Cut once and used for both the count byte and the loop, so the two agree. An empty list
      // gives the head and a count of 0.
      const size_t count = std::min(s.blockList.size(), kMaxReportedBlocks);
      out.push_back(static_cast<uint8_t>(count));
      for (size_t i = 0; i < count; ++i) {
        out.insert(out.end(), s.blockList[i].begin(), s.blockList[i].end());
      }
      answer = WithStatus(request, out);
      break;
    }
    case 261:
      if (value.size() >= 1) {
        s.outputPath = v[0];
        answer = SetStatus(request, kStatusGood);
      } else {
        answer = SetStatus(request, kStatusBadValue);
      }
      break;
    case 263:  // downscale: index 0 = Full HD setting, 1 = HD setting
      // An index above 1 is refused, while the setting itself is stored without a range check.
      if (value.size() >= 2 && v[0] <= 1) {
        (v[0] == 0 ? s.downscaleFullHd : s.downscaleHd) = v[1];
        answer = SetStatus(request, kStatusGood);
      } else {
        answer = SetStatus(request, kStatusBadValue);
      }
      break;
    case 265:
      if (value.size() >= 1 && v[0] < s.bitrates.size()) {
        answer = WithStatus(request, U16(s.bitrates[v[0]]));
      } else {
        // Keeps the three bytes of a good answer, status and then a u16, so a reader finds both
        // fields at the same offsets either way.
        answer = Plain(request, {kStatusBadValue, 0, 0});
      }
      break;
    case 267: {
      const uint8_t path[] = {s.outputPath};
      answer = WithStatus(request, path);
      break;
    }
    case 269: {
      // In the index order of command 263: Full HD first, then HD.
      const uint8_t modes[] = {s.downscaleFullHd, s.downscaleHd};
      answer = WithStatus(request, modes);
      break;
    }
    case 271: {
      // Both texts are padded or cut to the field length, so the encoder version starts at
      // kVersionFieldLength however short the first one is.
      std::vector<uint8_t> out = TextField(s.txVersion, kVersionFieldLength);
      const auto encoder = TextField(s.encoderVersion, kVersionFieldLength);
      out.insert(out.end(), encoder.begin(), encoder.end());
      answer = Plain(request, std::move(out));
      break;
    }
    default:
      return false;
  }
  return true;
}

}  // namespace lumetra::devsim
