// GET /api/v1/devices?kind=tx|rx&text=TEXT: the listed devices of one kind, or those whose name,
// hardware address (with or without colons) or IP holds a text, ignoring case.
#pragma once

#include <optional>
#include <string>

#include "api/api_reply.h"
#include "api/device_snapshot.h"

namespace lumetra::api {

struct DeviceFilter {
  std::string kind;  // "tx", "rx"; empty: both
  std::string text;  // empty: every device
  bool Empty() const { return kind.empty() && text.empty(); }
};

// The filter of the query parameters `kind` and `text`; nullopt with the refusal in `error`.
std::optional<DeviceFilter> DeviceFilterOf(const std::optional<std::string>& kind,
                                           const std::optional<std::string>& text, ApiReply& error);

// The listing's answer of the devices of `snapshot` that match, in the listing's order.
ApiReply FilteredDevices(const DeviceSnapshot& snapshot, const DeviceFilter& filter);

}  // namespace lumetra::api
