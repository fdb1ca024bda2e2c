/*
 * Turns the query's kind and text into a filter and answers with the listed devices that pass it.
 * DeviceFilterOf refuses bad parameters with a 400 and lower-cases the text once; FilteredDevices
 * then tests each device of one snapshot, transmitters before receivers, so the listing's order is
 * kept. Nothing is shared or locked here: the result depends on the arguments alone.
 */
#include "api/device_filter.h"

#include <algorithm>

#include "api/ascii_lower.h"
#include "api/echo_text.h"
#include "link/ipv4.h"
#include "modes/device_row.h"

namespace lumetra::api {
namespace {

// Longer than any name, address or IP: a longer text matches nothing anyway.
constexpr size_t kMaxFilterText = 64;

// Lowers only `where`; `lowerText` must be lower-case already, or a capital in it would never
// match.
bool Holds(std::string_view where, const std::string& lowerText) {
  return AsciiLower(where).find(lowerText) != std::string::npos;
}

// "0211AABBCCDD" as "02:11:AA:BB:CC:DD", as the consoles show it.
std::string WithColons(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    if (i > 0) out += ':';
    out += hex.substr(i, 2);
  }
  return out;
}

// Kind and text must both pass, while the text needs to be in just one of four forms. A device
// whose kind is not kKindTx counts as "rx".
bool Matches(const DeviceFilter& filter, const DeviceInfo& device) {
  if (!filter.kind.empty() && filter.kind != (device.kind == kKindTx ? "tx" : "rx")) return false;
  if (filter.text.empty()) return true;
  const std::string mac = MacHex(device);
  return Holds(device.Name().Display(), filter.text) || Holds(mac, filter.text) ||
         Holds(WithColons(mac), filter.text) || Holds(FormatIpv4(device.Ip()), filter.text);
}

}  // namespace

std::optional<DeviceFilter> DeviceFilterOf(const std::optional<std::string>& kind,
                                           const std::optional<std::string>& text,
                                           ApiReply& error) {
  DeviceFilter filter;
  if (kind) {
    if (*kind != "tx" && *kind != "rx") {
      error = ErrorReply(kHttpBadRequest, "bad_field",
                         "\"kind\" must be tx or rx, not " + QuotedEcho(*kind));
      return std::nullopt;
    }
    filter.kind = *kind;
  }
  if (text) {
    // Counts bytes, not characters: 64 pass, 65 are refused.
    if (text->size() > kMaxFilterText) {
      error = ErrorReply(kHttpBadRequest, "bad_field",
                         "\"text\" has at most " + std::to_string(kMaxFilterText) + " bytes");
      return std::nullopt;
    }
    filter.text = AsciiLower(*text);
  }
  return filter;
}

ApiReply FilteredDevices(const DeviceSnapshot& snapshot, const DeviceFilter& filter) {
  nlohmann::json devices = nlohmann::json::array();
  for (const auto* list : {&snapshot.tx(), &snapshot.rx()}) {
    for (const DeviceInfo& d : *list) {
      if (Matches(filter, d)) devices.push_back(DeviceJson(d));
    }
  }
  nlohmann::json body = ListingHead(snapshot);
  body["devices"] = std::move(devices);
  return {kHttpOk, std::move(body)};
}

}  // namespace lumetra::api
