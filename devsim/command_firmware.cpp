// Firmware upgrade: image chunks (37, reply 38) and the upgrade status (39, reply 40).
#include "devsim/command_parts.h"

namespace lumetra::devsim {
namespace {

constexpr size_t kChunkHeader = 13;  // type, image size, position, length
constexpr uint32_t kMaxImageSize = 64u * 1024 * 1024;
constexpr uint32_t kMaxChunkLength = 8192;

constexpr uint8_t kChunkAccepted = 0;
constexpr uint8_t kBadType = 240;
constexpr uint8_t kBadSize = 241;
constexpr uint8_t kBadPosition = 242;
constexpr uint8_t kBadLength = 243;

constexpr uint8_t kUpgradeIdle = 0;
constexpr uint8_t kUpgradeBusy = 1;
constexpr uint8_t kUpgradeSucceeded = 2;
constexpr uint8_t kUpgradeFailed = 3;

// Transmitters take types 1 and 2, every other kind only 0, so a receiver offered type 1 answers
// kBadType.
bool TypeFits(uint8_t kind, uint8_t type) {
  return kind == kKindTx ? (type == 1 || type == 2) : type == 0;
}

// Checks one chunk in the order type, size, position, length and stores it when good. A
// chunk at position 0 begins a new transfer.
uint8_t TakeChunk(CommandContext& ctx, const std::vector<uint8_t>& value) {
  UpgradeState& u = ctx.state.upgrade;
  // The header is read at fixed offsets, so this comes before the type check. Such a chunk is not
  // counted in chunksSeen.
  if (value.size() < kChunkHeader) return kBadLength;
  const uint8_t type = value[0];
  const uint32_t size = Be32(&value[1]);
  const uint32_t position = Be32(&value[5]);
  const uint32_t length = Be32(&value[9]);
  const bool starts = position == 0;
  const bool receiving = u.phase == UpgradePhase::kReceiving;

  // The counter rises before the checks, so refused chunks count too. With refuseChunkIndex 2 the
  // third chunk is refused, while its repeat has index 3 and goes on to the checks. A chunk at
  // position 0 has index 0 each time.
  const int index = starts ? 0 : u.chunksSeen;
  if (!starts) ++u.chunksSeen;
  if (index == ctx.faults.refuseChunkIndex) return ctx.faults.refuseCode;

  if (!TypeFits(ctx.state.kind, type)) return kBadType;
  if (size == 0 || size > kMaxImageSize) return kBadSize;
  if (!starts && receiving && size != u.imageSize) return kBadSize;
  // Outside a transfer this is 0, so a later chunk without a beginning fails the position check
  // below.
  const uint64_t received = receiving && !starts ? u.image.size() : 0;
  // Chunks must arrive without gaps or repeats: after 8192 stored bytes only position 8192 fits.
  if (position != received) return kBadPosition;
  // Added in 64 bits, since position + length could wrap in 32 and slip under size.
  if (length == 0 || length > kMaxChunkLength || uint64_t{position} + length > size ||
      value.size() != kChunkHeader + length) {
    return kBadLength;
  }

  // Reached only after all checks, so a refused first chunk leaves an earlier transfer as it was.
  // The fresh state also sets statusAnswers back.
  if (starts) {
    u = UpgradeState{};
    u.phase = UpgradePhase::kReceiving;
    u.firmwareType = type;
    u.imageSize = size;
    u.chunksSeen = 1;
    u.image.reserve(size);
  }
  u.image.insert(u.image.end(), value.begin() + kChunkHeader, value.end());
  // Cannot be overshot, as each chunk was checked to end within size. The busy time counts from
  // here.
  if (u.image.size() == u.imageSize) {
    u.phase = UpgradePhase::kUpgrading;
    u.completedAt = ctx.now;
  }
  return kChunkAccepted;
}

uint8_t UpgradeStatus(const CommandContext& ctx) {
  const UpgradeState& u = ctx.state.upgrade;
  // A transfer still receiving also reports idle.
  if (u.phase != UpgradePhase::kUpgrading) return kUpgradeIdle;
  if (ctx.faults.upgradeNeverEnds) return kUpgradeBusy;
  if (ctx.now - u.completedAt < std::chrono::milliseconds(ctx.upgradeBusyMs)) return kUpgradeBusy;
  // Worked out anew at each request; the phase stays kUpgrading, so the result repeats until a
  // restart, a factory reset or a new transfer.
  return ctx.faults.upgradeFails ? kUpgradeFailed : kUpgradeSucceeded;
}

}  // namespace

bool HandleFirmware(CommandContext& ctx, const RequestItem& request,
                    std::optional<ReplyItem>& answer) {
  if (request.commandId == kFirmwareChunkCommand) {
    answer = SetStatus(request, TakeChunk(ctx, request.value));
    return true;
  }
  if (request.commandId == kUpgradeStatusCommand) {
    UpgradeState& u = ctx.state.upgrade;
    const int limit = ctx.faults.statusAnswersBeforeSilence;
    // True with an empty answer means silence, where false would end in the unknown-command reply.
    // A limit of 0 silences the first request already; a negative one never does.
    if (limit >= 0 && u.statusAnswers >= limit) return true;  // silent from now on
    ++u.statusAnswers;
    answer = SetStatus(request, UpgradeStatus(ctx));
    return true;
  }
  return false;
}

}  // namespace lumetra::devsim
