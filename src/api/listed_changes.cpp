/*
 * Writes a change into both places that list a device. An edited snapshot is derived from the
 * current one, its row is copied to the registry, and then the snapshot is published.
 * PublishNewAddress is one such edit, touching the IP address alone.
 */
#include "api/listed_changes.h"

#include <algorithm>
#include <memory>

#include "api/device_service.h"
#include "api/device_snapshot.h"
#include "discovery/registry.h"

namespace lumetra::api {

void PublishDeviceEdit(DeviceService& service, const MacAddress& mac,
                       const std::function<void(DeviceInfo&)>& edit) {
  const std::shared_ptr<const DeviceSnapshot> before = service.Snapshot();
  std::shared_ptr<const DeviceSnapshot> after = WithDevice(before, mac, edit);
  // The same pointer back means nothing differs.
  if (after == before) return;
  // The edit keeps each list's order; it may change the hardware address itself.
  for (const int tx : {1, 0}) {
    const std::vector<DeviceInfo>& was = tx ? before->tx() : before->rx();
    const std::vector<DeviceInfo>& now = tx ? after->tx() : after->rx();
    for (size_t i = 0; i < was.size() && i < now.size(); ++i) {
      // The old list is matched because the new row may already carry another hardware address;
      // the same index finds its edited form.
      if (was[i].Mac() == mac) IptvUpdateDeviceInfoByMac(tx, mac, &now[i]);
    }
  }
  service.PublishChange(std::move(after));
}

void PublishNewAddress(DeviceService& service, const MacAddress& mac,
                       const operations::AddressRecord& wanted,
                       const operations::AddressUpdateOutcome& outcome) {
  if (!outcome.Rebooted() || wanted.dhcpEnable != 0) return;
  const Ipv4 ip = wanted.ipSetup.address;
  PublishDeviceEdit(service, mac,
                    [&](DeviceInfo& d) { std::copy(ip.begin(), ip.end(), d.ipAddress); });
}

}  // namespace lumetra::api
