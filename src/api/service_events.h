// What the device service tells of its work as it happens, on its worker thread: scans that
// start and end, and each new version of the lists.
#pragma once

#include <cstdint>

namespace lumetra::api {

class DeviceSnapshot;

class ServiceEvents {
 public:
  virtual ~ServiceEvents() = default;
  virtual void ScanStarted(uint64_t id, int seconds) = 0;
  // `lists`: what the scan found (not published when `cutShort`, as the service stops).
  virtual void ScanFinished(uint64_t id, const DeviceSnapshot& lists, bool cutShort) = 0;
  // The lists changed from `before` to `after` (a scan, a route, a mode apply).
  virtual void ListsChanged(const DeviceSnapshot& before, const DeviceSnapshot& after) = 0;
};

}  // namespace lumetra::api
