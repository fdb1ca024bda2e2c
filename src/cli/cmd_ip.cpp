// ip: a device's address record and DHCP mode by hardware address, and their change the way
// the Setup IP dialog's Update makes it.
#include <string>
#include <vector>

#include "cli/address_check.h"
#include "cli/commands.h"
#include "cli/device_lookup.h"
#include "cli/device_record.h"
#include "cli/json_text.h"
#include "cli/request_outcome.h"
#include "cli/session.h"
#include "cli/setup_show.h"
#include "cli/text_table.h"
#include "link/ipv4.h"
#include "operations/address_update.h"
#include "operations/scan_run.h"

namespace lumetra::cli {
namespace {

using AddressSettings = operations::AddressRecord;

// The address members of the device record ("ip", "mask", "gateway", "dhcp") added to `doc`.
void AddSettings(Json& doc, const AddressSettings& s) {
  AddAddressMembers(doc, s.ipSetup, s.dhcpEnable != 0);
}

std::string OnOff(int flag) {
  return flag != 0 ? "on" : "off";
}

// "old" when unchanged, else "old -> new".
std::string Change(const std::string& before, const std::string& after) {
  return before == after ? before : before + " -> " + after;
}

void AddSettingRows(TextTable& t, const AddressSettings& before, const AddressSettings& after) {
  t.AddRow({"ip", Change(FormatIpv4(before.ipSetup.address), FormatIpv4(after.ipSetup.address))});
  t.AddRow({"mask", Change(FormatIpv4(before.ipSetup.mask), FormatIpv4(after.ipSetup.mask))});
  t.AddRow(
      {"gateway", Change(FormatIpv4(before.ipSetup.gateway), FormatIpv4(after.ipSetup.gateway))});
  t.AddRow({"dhcp", Change(OnOff(before.dhcpEnable), OnOff(after.dhcpEnable))});
}

}  // namespace

int RunIp(const GlobalOptions& options, const IpArgs& args) {
  return WithLink(options, [&] {
    const auto mac = MacOf(args.device, args.seconds);
    if (!mac) return kExitDevice;
    const std::string target = FormatMac(*mac);
    FindDeviceByMac(*mac);
    AddressSettings current;
    std::string failed;
    if (!operations::ReadAddressRecord(*mac, current, &failed)) {
      ComplainRequest(failed, target);
      return kExitDevice;
    }

    if (!args.Changes()) {
      if (options.json) {
        Json doc = {{"mac", target}};
        AddSettings(doc, current);
        Print(JsonText(doc) + "\n");
      } else {
        TextTable t;
        t.AddRow({"mac", target});
        AddSettingRows(t, current, current);
        Print(t.Render());
      }
      return kExitOk;
    }

    AddressSettings wanted = current;
    if (args.ip) wanted.ipSetup.address = *args.ip;
    if (args.netmask) wanted.ipSetup.mask = *args.netmask;
    if (args.gateway) wanted.ipSetup.gateway = *args.gateway;
    if (args.dhcp) wanted.dhcpEnable = *args.dhcp ? 1 : 0;
    const bool scanned = std::holds_alternative<Ipv4>(args.device);  // found by a scan
    operations::AddressUpdate update;
    update.mac = *mac;
    update.current = current;
    update.wanted = wanted;
    update.force = args.force;
    update.scan = [&] {
      if (!scanned) ClearAndScan(args.seconds * 1000);
      return ScannedDevices();
    };
    update.onStep = [&](const operations::AddressStepResult& step) {
      if (!step.ok) ComplainRequest(operations::AddressRequestName(step.step), target);
    };
    const operations::AddressUpdateOutcome outcome = operations::UpdateAddress(update);
    if (outcome.refused) {
      Complain(RefusalText(*outcome.refused), error_code::kAddressRefused);
      return kExitUsage;
    }
    const bool rebooted = outcome.Rebooted();

    if (options.json) {
      Json before = Json::object(), requested = Json::object();
      AddSettings(before, current);
      AddSettings(requested, wanted);
      const Json doc = {{"mac", target},
                        {"before", std::move(before)},
                        {"requested", std::move(requested)},
                        {"sent", outcome.SentNames()},
                        {"failed", outcome.FailedNames()},
                        {"rebooted", rebooted}};
      Print(JsonText(doc) + "\n");
    } else {
      TextTable t;
      t.AddRow({"mac", target});
      AddSettingRows(t, current, wanted);
      for (const std::string& r : outcome.SentNames()) t.AddRow({r, "done"});
      for (const std::string& r : outcome.FailedNames()) t.AddRow({r, "failed"});
      std::string text = t.Render();
      if (!outcome.AnyFailed() && !Quiet()) text += "Update Success!\n";
      Print(text);
    }
    return outcome.AnyFailed() ? kExitDevice : kExitOk;
  });
}

}  // namespace lumetra::cli
