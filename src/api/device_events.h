// The device service's work as /events events: the devices that appeared, changed or are gone
// between two versions of the lists, the receivers whose channel changed, and the scans.
#pragma once

#include <memory>

#include "api/event_log.h"
#include "api/service_events.h"

namespace lumetra::api {

class DeviceEvents final : public ServiceEvents {
 public:
  explicit DeviceEvents(std::shared_ptr<EventLog> log) : log_(std::move(log)) {}

  void ScanStarted(uint64_t id, int seconds) override;
  void ScanFinished(uint64_t id, const DeviceSnapshot& lists, bool cutShort) override;
  void ListsChanged(const DeviceSnapshot& before, const DeviceSnapshot& after) override;

 private:
  std::shared_ptr<EventLog> log_;
};

}  // namespace lumetra::api
