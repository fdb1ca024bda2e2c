#include "api/device_events.h"

#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "api/device_snapshot.h"
#include "modes/device_row.h"

namespace lumetra::api {
namespace {

using nlohmann::json;

// A device is the same device in both lists when kind and hardware address agree.
using DeviceKey = std::pair<int, std::string>;

std::map<DeviceKey, const DeviceInfo*> ByKey(const DeviceSnapshot& s) {
  std::map<DeviceKey, const DeviceInfo*> keyed;
  for (const auto* list : {&s.tx(), &s.rx()}) {
    for (const DeviceInfo& d : *list) keyed.try_emplace(DeviceKey{d.kind, MacHex(d)}, &d);
  }
  return keyed;
}

bool SameRecord(const DeviceInfo& a, const DeviceInfo& b) {
  return DeviceJson(a) == DeviceJson(b);
}

// The transmitter on `channel` in `s`, as the route listing finds it; null when none is.
const DeviceInfo* TransmitterOn(const DeviceSnapshot& s, uint16_t channel) {
  for (const DeviceInfo& t : s.tx()) {
    if (t.groupId == channel) return &t;
  }
  return nullptr;
}

}  // namespace

void DeviceEvents::ScanStarted(uint64_t id, int seconds) {
  log_->Add("scan.started", {{"id", id}, {"seconds", seconds}});
}

void DeviceEvents::ScanFinished(uint64_t id, const DeviceSnapshot& lists, bool cutShort) {
  json data = {{"id", id},
               {"tx", lists.tx().size()},
               {"rx", lists.rx().size()},
               {"generation", lists.generation()}};
  if (cutShort) data["stopped"] = true;
  log_->Add("scan.finished", data);
}

void DeviceEvents::ListsChanged(const DeviceSnapshot& before, const DeviceSnapshot& after) {
  const auto old = ByKey(before);
  const auto now = ByKey(after);
  const uint64_t generation = after.generation();
  for (const auto& [key, device] : now) {
    const auto was = old.find(key);
    if (was == old.end()) {
      log_->Add("device.appeared", {{"generation", generation}, {"device", DeviceJson(*device)}});
    } else if (!SameRecord(*was->second, *device)) {
      log_->Add("device.changed", {{"generation", generation},
                                   {"device", DeviceJson(*device)},
                                   {"before", DeviceJson(*was->second)}});
    }
  }
  for (const auto& [key, device] : old) {
    if (!now.contains(key)) {
      log_->Add("device.gone", {{"generation", generation}, {"device", DeviceJson(*device)}});
    }
  }
  // A listed receiver on another channel: its route, as GET /routes lists it. (A receiver
  // that appeared tells its channel in its own event.)
  for (const DeviceInfo& r : after.rx()) {
    const auto was = old.find(DeviceKey{r.kind, MacHex(r)});
    if (was == old.end() || was->second->groupId == r.groupId) continue;
    json route = RouteJson(r, TransmitterOn(after, r.groupId));
    route["generation"] = generation;
    route["before"] = was->second->groupId;
    log_->Add("route", route);
  }
}

}  // namespace lumetra::api
