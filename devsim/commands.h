// What a device does with a request it takes in: state changes and the reply item.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "devsim/device_state.h"
#include "devsim/faults.h"
#include "devsim/wire.h"

namespace lumetra::devsim {

inline constexpr int32_t kQueryCommand = 254;
inline constexpr int32_t kFirmwareChunkCommand = 37;
inline constexpr int32_t kUpgradeStatusCommand = 39;

struct CommandContext {
  DeviceState& state;
  const DeviceState& factory;
  const DeviceFaults& faults;
  int upgradeBusyMs = 0;
  std::chrono::steady_clock::time_point now{};
  // The address of a transmitter of the simulator on the given channel, if there is one.
  std::function<std::optional<Ipv4>(uint16_t)> transmitterOnChannel;
};

// Whether a broadcast command (80..108) names its device by the hardware address at the
// head of its value.
bool IsBroadcastCommand(int32_t commandId);

// Whether the device takes the request in. `directed`: the packet came to the device's own
// address (every TCP request, UDP sent to it); otherwise it was a broadcast, which only the
// query and the broadcast commands answer to. Broadcast commands must name the device's
// hardware address; a query may name a kind.
bool IsAddressedTo(const DeviceState& state, const RequestItem& request, bool directed);

// Carries out the request and gives the reply item; nullopt when the device stays silent.
// An unknown command is answered with the device error identifier 0xFFFE.
std::optional<ReplyItem> HandleCommand(CommandContext& ctx, const RequestItem& request);

}  // namespace lumetra::devsim
