/*
 * One process-wide object whose mutex makes each check and its claim a single step, so two threads
 * cannot both pass; every successful TryBegin call needs one matching End.
 */
#include "console/device_activity.h"

namespace lumetra {

DeviceActivity& DeviceActivity::Console() {
  static DeviceActivity activity;
  return activity;
}

bool DeviceActivity::TryBeginScan() {
  std::lock_guard lock(mutex_);
  if (scanning_ || routeRuns_ > 0) return false;
  scanning_ = true;
  return true;
}

void DeviceActivity::EndScan() {
  std::lock_guard lock(mutex_);
  scanning_ = false;
}

bool DeviceActivity::TryBeginRoutes() {
  std::lock_guard lock(mutex_);
  if (scanning_) return false;
  // A count, since route runs may overlap; scans stay refused until it is back at 0.
  ++routeRuns_;
  return true;
}

void DeviceActivity::EndRoutes() {
  std::lock_guard lock(mutex_);
  if (routeRuns_ > 0) --routeRuns_;
}

bool DeviceActivity::Scanning() const {
  std::lock_guard lock(mutex_);
  return scanning_;
}

}  // namespace lumetra
