// scan: the device query in rounds, then both registry lists, Tx first.
#include <string>

#include "cli/commands.h"
#include "cli/device_record.h"
#include "cli/json_text.h"
#include "cli/session.h"
#include "cli/text_table.h"
#include "discovery/registry.h"
#include "discovery/scan.h"
#include "link/ipv4.h"
#include "operations/scan_run.h"

namespace lumetra::cli {
namespace {

std::string NameOf(const DeviceInfo& d) {
  return d.Name().Display();
}

Json JsonList(const DeviceArray& list, DeviceFamily family) {
  Json out = Json::array();
  for (const DeviceInfo& d : list.items) out.push_back(ScannedDeviceJson(d, family));
  return out;
}

std::string TableOf(const char* title, const DeviceArray& list) {
  std::string out = std::string(title) + ": " + std::to_string(list.items.size()) + "\n";
  if (list.items.empty()) return out;
  TextTable t;
  t.AddRow({"mac", "name", "channel", "deviceId", "ip", "port", "info", "subnet"});
  for (const DeviceInfo& d : list.items) {
    t.AddRow(
        {FormatMac(d.Mac()), NameOf(d), std::to_string(d.groupId), std::to_string(d.deviceId),
         FormatIpv4(d.Ip()), std::to_string(d.port),
         std::to_string(d.info1) + "," + std::to_string(d.info2) + "," + std::to_string(d.info3),
         IsRemoteDevice(d) ? "remote" : "local"});
  }
  return out + t.Render(2);
}

}  // namespace

int RunScan(const GlobalOptions& options, const ScanArgs& args) {
  return WithLink(options, [&] {
    ClearAndScan(args.seconds * 1000);
    DeviceArray tx, rx;
    IptvGetDeviceArray(1, &tx);
    IptvGetDeviceArray(0, &rx);

    if (options.json) {
      const Json doc = {{"tx", JsonList(tx, DeviceFamily::kTx)},
                        {"rx", JsonList(rx, DeviceFamily::kRx)}};
      Print(JsonText(doc) + "\n");
    } else {
      Print(TableOf("Tx devices", tx) + TableOf("Rx devices", rx));
    }
    return kExitOk;
  });
}

}  // namespace lumetra::cli
