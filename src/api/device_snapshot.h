// What lumetrad lists: an immutable copy of the device lists of the last completed scan, with
// the changes lumetrad itself has made since (each change is a new snapshot). Readers hold it
// by a shared pointer, so a listing never waits for device work and never sees half a scan.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "discovery/device_info.h"

namespace lumetra::api {

class DeviceSnapshot {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  // generation 0 and no time: no scan has completed yet.
  DeviceSnapshot(uint64_t generation, std::optional<TimePoint> takenAt, std::vector<DeviceInfo> tx,
                 std::vector<DeviceInfo> rx);
  // The registry's lists as they are now.
  static std::shared_ptr<const DeviceSnapshot> FromRegistry(uint64_t generation,
                                                            std::optional<TimePoint> takenAt);

  uint64_t generation() const { return generation_; }
  const std::optional<TimePoint>& takenAt() const { return takenAt_; }
  const std::vector<DeviceInfo>& tx() const { return tx_; }
  const std::vector<DeviceInfo>& rx() const { return rx_; }
  // The first listed device (Tx first) with this hardware address.
  const DeviceInfo* Find(const MacAddress& mac) const;

  // The bodies of GET /api/v1/devices and /api/v1/routes, made once on first use:
  // {"generation", "takenAt", "devices": [{"mac","kind","name","ip","port","channel",
  // "deviceId"}...]} (Tx first) and {"generation", "takenAt", "routes": [{"rx","rxName",
  // "channel","tx","txName"}...]} (tx and txName null when no transmitter is on the channel).
  const std::string& DevicesText() const;
  const std::string& RoutesText() const;
  // The same bodies gzip-compressed, made once on first use (empty when zlib fails).
  const std::string& DevicesGzip() const;
  const std::string& RoutesGzip() const;

 private:
  uint64_t generation_;
  std::optional<TimePoint> takenAt_;
  std::vector<DeviceInfo> tx_, rx_;
  mutable std::once_flag devicesOnce_, routesOnce_, devicesGzipOnce_, routesGzipOnce_;
  mutable std::string devicesText_, routesText_, devicesGzip_, routesGzip_;
};

// `snapshot` with every receiver of hardware address `mac` on `channel`, as the next
// generation; the same snapshot when nothing changes.
std::shared_ptr<const DeviceSnapshot> WithChannel(
    const std::shared_ptr<const DeviceSnapshot>& snapshot, const MacAddress& mac, uint16_t channel);

// `snapshot` with `edit` applied to every listed device of hardware address `mac` (a change
// lumetrad made and the device took), as the next generation; the same snapshot when the
// listing shows no difference.
std::shared_ptr<const DeviceSnapshot> WithDevice(
    const std::shared_ptr<const DeviceSnapshot>& snapshot, const MacAddress& mac,
    const std::function<void(DeviceInfo&)>& edit);

// {"generation", "takenAt"}: what every listing of `snapshot` starts with.
nlohmann::json ListingHead(const DeviceSnapshot& snapshot);

// One device as the listing writes it: {"mac","kind","name","ip","port","channel","deviceId",
// "remote"}.
nlohmann::json DeviceJson(const DeviceInfo& d);

// One route as the listing writes it: {"rx","rxName","channel","tx","txName"} (tx and txName
// null when `tx` is null: no transmitter is on the channel).
nlohmann::json RouteJson(const DeviceInfo& rx, const DeviceInfo* tx);

// "2027-01-02T11:22:33.456Z".
std::string UtcTimeText(DeviceSnapshot::TimePoint t);
// UtcTimeText of `t` as a JSON string; null when unset.
nlohmann::json UtcTimeJson(const std::optional<DeviceSnapshot::TimePoint>& t);

}  // namespace lumetra::api
