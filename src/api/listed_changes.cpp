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
  if (after == before) return;
  for (const std::vector<DeviceInfo>* list : {&after->tx(), &after->rx()}) {
    for (const DeviceInfo& d : *list) {
      if (d.Mac() == mac) IptvUpdateDeviceInfoByMac(list == &after->tx() ? 1 : 0, &d);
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
