#include "cli/device_record.h"

#include "discovery/scan.h"
#include "link/ipv4.h"
#include "site/site_snapshot.h"

namespace lumetra::cli {

void AddAddressMembers(Json& doc, const IpSetup& setup, bool dhcp) {
  doc["ip"] = FormatIpv4(setup.address);
  doc["mask"] = FormatIpv4(setup.mask);
  doc["gateway"] = FormatIpv4(setup.gateway);
  doc["dhcp"] = dhcp;
}

Json ScannedDeviceJson(const DeviceInfo& d, DeviceFamily family) {
  return Json{{"mac", FormatMac(d.Mac())},
              {"kind", site::KindName(family)},
              {"name", d.Name().Display()},
              {"channel", d.groupId},
              {"deviceId", d.deviceId},
              {"ip", FormatIpv4(d.Ip())},
              {"port", d.port},
              {"info", Json::array({d.info1, d.info2, d.info3})},
              {"remote", IsRemoteDevice(d)}};
}

}  // namespace lumetra::cli
