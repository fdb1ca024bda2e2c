/*
 * Builds a FoundSite from the registry, adds the settings read from each device, and renders the
 * result as a site document. Its two lists run in parallel: ListedSite appends to both together,
 * and ReadSiteSettings and ExportDocument pair them by index, so neither may be sorted or trimmed
 * alone. A failed read is recorded with its device and does not stop the others.
 */
#include "operations/site_export.h"

#include "discovery/device_text.h"
#include "discovery/registry.h"
#include "operations/address_update.h"
#include "operations/scan_run.h"
#include "operations/setup_read.h"
#include "setup/setup_shown.h"

namespace lumetra::operations {

FoundSite ScanSite(int seconds) {
  ClearAndScan(seconds * 1000);
  return ListedSite();
}

FoundSite ListedSite() {
  FoundSite out;
  // The duplicate check covers both passes, so the first entry for a hardware address wins, and a
  // device listed under both kinds is kept as Tx.
  for (const int tx : {1, 0}) {
    DeviceArray list;
    IptvGetDeviceArray(tx, &list);
    for (const DeviceInfo& d : list.items) {
      // A device whose answers differed between rounds is listed more than once.
      if (out.site.Find(d.Mac()) != nullptr) continue;
      site::SiteDevice s;
      s.mac = d.Mac();
      s.kind = tx == 1 ? DeviceFamily::kTx : DeviceFamily::kRx;
      s.name = DeviceText::FromField(d.name);
      s.groupId = d.groupId;
      s.deviceId = d.deviceId;
      FoundDevice f;
      f.ip = d.Ip();
      out.site.devices.push_back(std::move(s));
      out.devices.push_back(std::move(f));
    }
  }
  return out;
}

void ReadDeviceSettings(site::SiteDevice& s, FoundDevice& f, const ReadWish& w,
                        const ReadFailed& failed) {
  const auto fail = [&](const std::string& request, const std::string& target) {
    if (failed) failed(request, target);
    f.failedReads.push_back(request);
  };
  if (w.address) {
    std::string request;
    AddressRecord record;
    if (ReadAddressRecord(s.mac, record, &request)) {
      s.address = site::AddressSettings{record.ipSetup.address, record.ipSetup.mask,
                                        record.ipSetup.gateway, record.dhcpEnable != 0};
    } else {
      fail(request, FormatMac(s.mac));
    }
  }
  if (w.setup) {
    const SetupRead read = ReadSetup(s.kind, f.ip);
    if (read.Ok()) {
      // One field list feeds both the JSON for the export and the setup values kept in the site
      // device.
      const std::vector<ShownField> fields = ShownFields(read.record);
      f.setupJson = site::SiteSetupJson(fields);
      s.setup = site::ImportableSetup(fields);
    } else {
      fail(read.outcome.firstFailed, FormatIpv4(f.ip));
    }
  }
}

size_t ReadSiteSettings(FoundSite& found, const ExportReads& reads) {
  size_t done = 0;
  // The counter is also the index of the next device: a stop asked before the third device returns
  // 2. Devices with failed reads count as done.
  for (; done < found.devices.size(); ++done) {
    if (reads.stop && reads.stop()) break;
    if (reads.progress) reads.progress(done);
    ReadDeviceSettings(found.site.devices[done], found.devices[done],
                       ReadWish{.address = true, .setup = reads.withSetup}, reads.failed);
  }
  return done;
}

site::Json ExportDocument(const FoundSite& found, bool withSetup) {
  site::Json devices = site::Json::array();
  const site::Json unread = nullptr;
  for (size_t i = 0; i < found.devices.size(); ++i) {
    const FoundDevice& f = found.devices[i];
    // There are three cases: no pointer when the setup was not wanted, the object when it was
    // read, and a pointer to a JSON null when it was wanted but not read.
    const site::Json* setup = !withSetup ? nullptr : f.setupJson ? &*f.setupJson : &unread;
    devices.push_back(site::SiteDeviceJson(found.site.devices[i], setup));
  }
  return site::SiteDocument(std::move(devices));
}

size_t UnreadDevices(const FoundSite& found) {
  size_t unread = 0;
  // A device counts once even when both its reads failed.
  for (const FoundDevice& f : found.devices) unread += f.failedReads.empty() ? 0 : 1;
  return unread;
}

}  // namespace lumetra::operations
