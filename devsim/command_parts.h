// The command groups of a device, each handling its own identifiers. Internal to devsim.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "devsim/commands.h"

namespace lumetra::devsim {

// Each returns false when the identifier is not one of its group; otherwise it fills
// `answer` (left empty when the device stays silent).
bool HandleQuery(CommandContext& ctx, const RequestItem& request, std::optional<ReplyItem>& answer);
bool HandleBroadcast(CommandContext& ctx, const RequestItem& request,
                     std::optional<ReplyItem>& answer);
bool HandleCommon(CommandContext& ctx, const RequestItem& request,
                  std::optional<ReplyItem>& answer);
bool HandleTransmitter(CommandContext& ctx, const RequestItem& request,
                       std::optional<ReplyItem>& answer);
bool HandleReceiver(CommandContext& ctx, const RequestItem& request,
                    std::optional<ReplyItem>& answer);
bool HandleFirmware(CommandContext& ctx, const RequestItem& request,
                    std::optional<ReplyItem>& answer);

// Reply-building helpers (reply identifier = request identifier + 1).
inline constexpr uint8_t kStatusGood = 0;
inline constexpr uint8_t kStatusBadValue = 1;

ReplyItem Plain(const RequestItem& request, std::vector<uint8_t> value);
// Status byte 0, then the data.
ReplyItem WithStatus(const RequestItem& request, std::span<const uint8_t> data);
// A set or action: one status byte.
ReplyItem SetStatus(const RequestItem& request, uint8_t status);
std::vector<uint8_t> U16(uint16_t v);
std::vector<uint8_t> U32(uint32_t v);
std::vector<uint8_t> TextField(const std::string& text, size_t length);

// Restart and factory reset, shared by the unicast and broadcast commands.
void Reboot(CommandContext& ctx);
void FactoryReset(CommandContext& ctx);

}  // namespace lumetra::devsim
