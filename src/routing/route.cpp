#include "routing/route.h"

#include <algorithm>
#include <span>
#include <vector>

#include "discovery/device_info.h"
#include "discovery/device_text.h"
#include "discovery/registry.h"
#include "link/ipv4.h"
#include "link/log.h"
#include "protocol/broadcast_commands.h"
#include "protocol/engine.h"

namespace lumetra {
namespace {

constexpr uint32_t kMaxChannel = 65535;

// A text the caller gave, quoted as every output may show it.
std::string Quoted(std::string_view text) {
  return "\"" + DisplayText(text) + "\"";
}

// Decimal digits only, at most kMaxChannel; -1 when the text is something else.
long ChannelNumber(std::string_view text) {
  if (text.empty() || text.size() > 5) return -1;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= static_cast<long>(kMaxChannel) ? value : -1;
}

std::vector<DeviceInfo> ListCopy(int tx) {
  DeviceArray copy;
  IptvGetDeviceArray(tx, &copy);
  copy.items.resize(std::min(copy.items.size(), static_cast<size_t>(copy.entryCount)));
  return std::move(copy.items);
}

RouteResult NoSuchDevice(RouteResult result, std::string detail) {
  result.outcome = RouteOutcome::kNoSuchDevice;
  result.detail = std::move(detail);
  return result;
}

// Finds the transmitter `tx` names in `list`; fills txEntry and groupId, or returns false with
// the detail set.
bool FindTransmitter(std::string_view tx, std::span<const DeviceInfo> list, RouteResult& result) {
  const auto take = [&](size_t index) {
    result.txEntry = static_cast<int>(index);
    result.groupId = list[index].groupId;
    return true;
  };
  if (const auto mac = ParseMac(tx)) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].Mac() == *mac) return take(i);
    }
    result.detail = "no transmitter with hardware address " + FormatMac(*mac);
    return false;
  }
  if (const long channel = ChannelNumber(tx); channel >= 0) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].groupId == channel) return take(i);
    }
    result.detail = "no transmitter on channel " + std::to_string(channel);
    return false;
  }
  if (tx.empty()) {
    // Not a name: unnamed transmitters are not picked by an empty text.
    result.detail = "no transmitter named \"\"";
    return false;
  }
  std::vector<size_t> named;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].Name().Display() == tx) named.push_back(i);
  }
  if (named.size() == 1) return take(named.front());
  if (named.empty()) {
    result.detail = "no transmitter named " + Quoted(tx);
  } else {
    result.detail = "transmitter name " + Quoted(tx) +
                    " is ambiguous: " + std::to_string(named.size()) + " transmitters have it";
    for (const size_t i : named) result.candidates.push_back(FormatMac(list[i].Mac()));
  }
  return false;
}

// Why a request that failed with `result` (an engine result code) is a refusal.
std::string RefusalReason(int result) {
  switch (result) {
    case kResultDeviceError:
      return "error reply";
    case kResultHeaderError:
      return "bad reply: checksum error";
    case kResultOtherItem:
      return "unusable reply: another command's answer";
    default:
      return "unusable reply";
  }
}

// The failure of request `request` to the receiver, from the engine's result of this thread.
RouteResult RequestFailed(RouteResult result, const std::string& request,
                          const std::string& rxText) {
  const int code = LastRequestResult();
  LogLine("%s error!!!\n", request.c_str());
  if (code == kResultNoReply) {
    result.outcome = RouteOutcome::kDeviceSilent;
    result.detail = "no answer to " + request + " from " + rxText;
  } else {
    result.outcome = RouteOutcome::kDeviceRefused;
    result.detail = request + " refused by " + rxText + " (" + RefusalReason(code) + ")";
  }
  return result;
}

}  // namespace

RouteResult Route(std::string_view rx, std::string_view tx, const RouteChecks& checks) {
  const std::vector<DeviceInfo> receivers = ListCopy(0);
  const std::vector<DeviceInfo> transmitters = ListCopy(1);
  return Route(rx, tx, {receivers, transmitters}, checks);
}

RouteResult Route(std::string_view rx, std::string_view tx, const RouteLists& lists,
                  const RouteChecks& checks) {
  RouteResult result;
  const auto rxMac = ParseMac(rx);
  if (!rxMac) return NoSuchDevice(result, "not a hardware address: " + Quoted(rx));

  const std::span<const DeviceInfo> receivers = lists.receivers;
  DeviceInfo receiver;
  for (size_t i = 0; i < receivers.size(); ++i) {
    if (receivers[i].Mac() == *rxMac) {
      result.rxEntry = static_cast<int>(i);
      receiver = receivers[i];
      break;
    }
  }
  if (result.rxEntry < 0) {
    return NoSuchDevice(result, "no receiver with hardware address " + FormatMac(*rxMac));
  }
  if (!FindTransmitter(tx, lists.transmitters, result)) {
    result.outcome = RouteOutcome::kNoSuchDevice;
    return result;
  }

  const auto group = static_cast<uint16_t>(result.groupId);
  const std::string rxText = FormatMac(*rxMac);
  if (!checks.force && checks.readChannel) {
    ClearLastRequestResult();
    uint16_t current = 0;
    if (IptvRxGetGroupId(kEveryone, current, *rxMac) != 0) {
      return RequestFailed(result, std::string("IptvRxGetGroupId"), rxText);
    }
    receiver.groupId = current;
    if (current == group) IptvUpdateGroupIdByMac(0, *rxMac, group);
  }
  if (!checks.force && receiver.groupId == group) {
    result.outcome = RouteOutcome::kAlreadySo;
    result.detail = "receiver " + rxText + " is on channel " + std::to_string(group) + " already";
    return result;
  }

  LogLine("route: receiver %s to channel %d\n", rxText.c_str(), result.groupId);
  ClearLastRequestResult();
  if (IptvRxSetGroupId(kEveryone, group, *rxMac) != 0) {
    return RequestFailed(result, std::string("IptvRxSetGroupId"), rxText);
  }
  // Written back by hardware address: a scan may have moved the entry since the copy was made.
  const int written = IptvUpdateGroupIdByMac(0, *rxMac, group);
  if (written >= 0) result.rxEntry = written;
  result.outcome = RouteOutcome::kDone;
  result.detail = "receiver " + rxText + " routed to channel " + std::to_string(group);
  return result;
}

std::string_view RouteOutcomeName(RouteOutcome outcome) {
  switch (outcome) {
    case RouteOutcome::kDone:
      return "done";
    case RouteOutcome::kAlreadySo:
      return "already";
    case RouteOutcome::kNoSuchDevice:
      return "no-such-device";
    case RouteOutcome::kDeviceSilent:
      return "silent";
    case RouteOutcome::kDeviceRefused:
      return "refused";
  }
  return "no-such-device";
}

}  // namespace lumetra
