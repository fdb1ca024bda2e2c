#include "cli/device_lookup.h"

#include "cli/session.h"
#include "discovery/registry.h"
#include "link/ipv4.h"
#include "operations/scan_run.h"

namespace lumetra::cli {

std::string RefText(const DeviceRef& device) {
  if (const auto* ip = std::get_if<Ipv4>(&device)) return FormatIpv4(*ip);
  return FormatMac(std::get<MacAddress>(device));
}

const char* FamilyWord(DeviceFamily family) {
  return family == DeviceFamily::kTx ? "transmitter" : "receiver";
}

std::optional<ScannedRef> FindInRegistry(const DeviceRef& device) {
  for (const int tx : {1, 0}) {
    DeviceArray list;
    IptvGetDeviceArray(tx, &list);
    for (const DeviceInfo& d : list.items) {
      const bool match = std::holds_alternative<Ipv4>(device)
                             ? d.Ip() == std::get<Ipv4>(device)
                             : d.Mac() == std::get<MacAddress>(device);
      if (match) return ScannedRef{d.Ip(), d.Mac(), tx ? DeviceFamily::kTx : DeviceFamily::kRx};
    }
  }
  return std::nullopt;
}

std::optional<ScannedRef> FindByScan(const DeviceRef& device, int seconds) {
  ClearAndScan(seconds * 1000);
  auto found = FindInRegistry(device);
  if (!found) {
    const char* what = std::holds_alternative<Ipv4>(device) ? "the address " : "the MAC ";
    Complain(std::string("no device with ") + what + RefText(device) +
                 " answered the scan; nothing was sent",
             error_code::kNotFound);
  }
  return found;
}

std::optional<MacAddress> MacOf(const DeviceRef& device, int seconds) {
  if (const auto* mac = std::get_if<MacAddress>(&device)) return *mac;
  const auto found = FindByScan(device, seconds);
  if (!found) return std::nullopt;
  return found->mac;
}

bool ReportWrongFamily(const Ipv4& ip, DeviceFamily family, int seconds) {
  ClearAndScan(seconds * 1000);
  const auto found = FindInRegistry(DeviceRef{ip});
  if (!found || found->family == family) return false;
  Complain(FormatIpv4(ip) + " is a " + FamilyWord(found->family) + " (leave out --" +
               (family == DeviceFamily::kTx ? "tx" : "rx") + ", or give --" +
               (found->family == DeviceFamily::kTx ? "tx" : "rx") + ")",
           error_code::kWrongFamily);
  return true;
}

}  // namespace lumetra::cli
