#include "api/device_snapshot.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>

#include "api/answer_encoding.h"
#include "discovery/registry.h"
#include "discovery/scan.h"
#include "link/ipv4.h"
#include "modes/device_row.h"

namespace lumetra::api {
namespace {

using nlohmann::json;

std::vector<DeviceInfo> RegistryList(int tx) {
  DeviceArray list;
  IptvGetDeviceArray(tx, &list);
  list.items.resize(std::min(list.items.size(), static_cast<size_t>(list.entryCount)));
  return std::move(list.items);
}

std::string Text(const json& body) {
  return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

json ListingHead(const DeviceSnapshot& s) {
  return {{"generation", s.generation()}, {"takenAt", UtcTimeJson(s.takenAt())}};
}

json UtcTimeJson(const std::optional<DeviceSnapshot::TimePoint>& t) {
  return t ? json(UtcTimeText(*t)) : json(nullptr);
}

json RouteJson(const DeviceInfo& rx, const DeviceInfo* tx) {
  return {{"rx", MacHex(rx)},
          {"rxName", rx.Name().Display()},
          {"channel", rx.groupId},
          {"tx", tx ? json(MacHex(*tx)) : json(nullptr)},
          {"txName", tx ? json(tx->Name().Display()) : json(nullptr)}};
}

json DeviceJson(const DeviceInfo& d) {
  return {{"mac", MacHex(d)},
          {"kind", d.kind == kKindTx ? "tx" : "rx"},
          {"name", d.Name().Display()},
          {"ip", FormatIpv4(d.Ip())},
          {"port", d.port},
          {"channel", d.groupId},
          {"deviceId", d.deviceId},
          {"remote", IsRemoteDevice(d)}};
}

DeviceSnapshot::DeviceSnapshot(uint64_t generation, std::optional<TimePoint> takenAt,
                               std::vector<DeviceInfo> tx, std::vector<DeviceInfo> rx)
    : generation_(generation), takenAt_(takenAt), tx_(std::move(tx)), rx_(std::move(rx)) {}

std::shared_ptr<const DeviceSnapshot> DeviceSnapshot::FromRegistry(
    uint64_t generation, std::optional<TimePoint> takenAt) {
  return std::make_shared<const DeviceSnapshot>(generation, takenAt, RegistryList(1),
                                                RegistryList(0));
}

const DeviceInfo* DeviceSnapshot::Find(const MacAddress& mac) const {
  for (const auto* list : {&tx_, &rx_}) {
    for (const DeviceInfo& d : *list) {
      if (d.Mac() == mac) return &d;
    }
  }
  return nullptr;
}

const std::string& DeviceSnapshot::DevicesText() const {
  std::call_once(devicesOnce_, [this] {
    json devices = json::array();
    for (const auto* list : {&tx_, &rx_}) {
      for (const DeviceInfo& d : *list) devices.push_back(DeviceJson(d));
    }
    json body = ListingHead(*this);
    body["devices"] = std::move(devices);
    devicesText_ = Text(body);
  });
  return devicesText_;
}

const std::string& DeviceSnapshot::RoutesText() const {
  std::call_once(routesOnce_, [this] {
    std::map<uint16_t, const DeviceInfo*> txOnChannel;
    for (const DeviceInfo& t : tx_) txOnChannel.try_emplace(t.groupId, &t);
    json routes = json::array();
    for (const DeviceInfo& r : rx_) {
      const auto it = txOnChannel.find(r.groupId);
      routes.push_back(RouteJson(r, it != txOnChannel.end() ? it->second : nullptr));
    }
    json body = ListingHead(*this);
    body["routes"] = std::move(routes);
    routesText_ = Text(body);
  });
  return routesText_;
}

const std::string& DeviceSnapshot::DevicesGzip() const {
  std::call_once(devicesGzipOnce_, [this] { devicesGzip_ = Gzipped(DevicesText()); });
  return devicesGzip_;
}

const std::string& DeviceSnapshot::RoutesGzip() const {
  std::call_once(routesGzipOnce_, [this] { routesGzip_ = Gzipped(RoutesText()); });
  return routesGzip_;
}

std::shared_ptr<const DeviceSnapshot> WithChannel(
    const std::shared_ptr<const DeviceSnapshot>& snapshot, const MacAddress& mac,
    uint16_t channel) {
  std::vector<DeviceInfo> rx = snapshot->rx();
  bool changed = false;
  for (DeviceInfo& d : rx) {
    if (d.Mac() == mac && d.groupId != channel) {
      d.groupId = channel;
      changed = true;
    }
  }
  if (!changed) return snapshot;
  return std::make_shared<const DeviceSnapshot>(snapshot->generation() + 1, snapshot->takenAt(),
                                                snapshot->tx(), std::move(rx));
}

std::shared_ptr<const DeviceSnapshot> WithDevice(
    const std::shared_ptr<const DeviceSnapshot>& snapshot, const MacAddress& mac,
    const std::function<void(DeviceInfo&)>& edit) {
  std::vector<DeviceInfo> lists[2] = {snapshot->tx(), snapshot->rx()};
  bool changed = false;
  for (std::vector<DeviceInfo>& list : lists) {
    for (DeviceInfo& d : list) {
      if (d.Mac() != mac) continue;
      const nlohmann::json before = DeviceJson(d);
      edit(d);
      changed = changed || DeviceJson(d) != before;
    }
  }
  if (!changed) return snapshot;
  return std::make_shared<const DeviceSnapshot>(snapshot->generation() + 1, snapshot->takenAt(),
                                                std::move(lists[0]), std::move(lists[1]));
}

std::string UtcTimeText(DeviceSnapshot::TimePoint t) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms % 1000));
  return text;
}

}  // namespace lumetra::api
