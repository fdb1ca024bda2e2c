#include "cli/site_read.h"

#include "cli/request_outcome.h"
#include "cli/session.h"
#include "cli/setup_show.h"
#include "cli/text_values.h"
#include "discovery/device_text.h"
#include "discovery/registry.h"
#include "modes/device_row.h"
#include "operations/address_update.h"
#include "operations/scan_run.h"
#include "operations/setup_read.h"
#include "setup/setup_fields.h"
#include "site/site_file.h"

namespace lumetra::cli {

FoundSite ScanSite(int seconds) {
  ClearAndScan(seconds * 1000);
  FoundSite out;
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

void ReadDeviceSettings(site::SiteDevice& s, FoundDevice& f, const ReadWish& w) {
  std::string failed;
  if (w.address) {
    operations::AddressRecord record;
    if (operations::ReadAddressRecord(s.mac, record, &failed)) {
      s.address = site::AddressSettings{record.ipSetup.address, record.ipSetup.mask,
                                        record.ipSetup.gateway, record.dhcpEnable != 0};
    } else {
      ComplainRequest(failed, FormatMac(s.mac));
      f.failedReads.push_back(failed);
    }
  }
  if (w.setup) {
    const operations::SetupRead read = operations::ReadSetup(s.kind, f.ip);
    if (read.Ok()) {
      const std::vector<ShownField> fields = ShownFields(read.record);
      f.setupJson = SiteSetupJson(fields);
      s.setup = ImportableSetup(fields);
    } else {
      ComplainRequest(read.outcome.firstFailed, FormatIpv4(f.ip));
      f.failedReads.push_back(read.outcome.firstFailed);
    }
  }
}

FoundSite ReadFoundSite(int seconds, const std::function<ReadWish(const site::SiteDevice&)>& wish) {
  FoundSite out = ScanSite(seconds);
  for (size_t i = 0; i < out.devices.size(); ++i) {
    // `wish` runs before the reads, so it can decide only by the list fields: hardware address,
    // kind, name, group and device id.
    site::SiteDevice& s = out.site.devices[i];
    ReadDeviceSettings(s, out.devices[i], wish(s));
  }
  return out;
}

Json SiteSetupJson(const std::vector<ShownField>& fields) {
  std::vector<ShownField> rest;
  for (const ShownField& f : fields) {
    if (!site::DeviceMemberKey(f.key)) rest.push_back(f);
  }
  return ShowJsonObject(rest);
}

site::SetupFields ImportableSetup(const std::vector<ShownField>& fields) {
  site::SetupFields out;
  for (const ShownField& f : fields) {
    if (!site::ImportedSetupKey(f.key) || site::DeviceMemberKey(f.key)) continue;
    if (const auto* n = std::get_if<int64_t>(&f.value)) {
      out.emplace_back(f.key, std::to_string(ComparedSetupValue(f.key, *n)));
    }
  }
  return out;
}

}  // namespace lumetra::cli
