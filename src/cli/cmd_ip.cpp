// ip: a device's address record and DHCP mode by hardware address, and their change the way
// the Setup IP dialog's Update makes it.
#include <string>
#include <vector>

#include "cli/address_check.h"
#include "cli/address_update.h"
#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/request_outcome.h"
#include "cli/session.h"
#include "cli/setup_show.h"
#include "cli/text_table.h"
#include "cli/text_values.h"

namespace lumetra::cli {
namespace {

using AddressSettings = AddressRecord;

// The members "ipSetup" and "dhcpEnable" added to `doc`.
void AddSettings(Json& doc, const AddressSettings& s) {
  doc["ipSetup"] = IpSetupJson(s.ipSetup);
  doc["dhcpEnable"] = s.dhcpEnable;
}

// "old" when unchanged, else "old -> new".
std::string Change(const std::string& before, const std::string& after) {
  return before == after ? before : before + " -> " + after;
}

void AddSettingRows(TextTable& t, const AddressSettings& before, const AddressSettings& after) {
  t.AddRow({"ip", Change(FormatIpv4(before.ipSetup.address), FormatIpv4(after.ipSetup.address))});
  t.AddRow({"netmask", Change(FormatIpv4(before.ipSetup.mask), FormatIpv4(after.ipSetup.mask))});
  t.AddRow(
      {"gateway", Change(FormatIpv4(before.ipSetup.gateway), FormatIpv4(after.ipSetup.gateway))});
  t.AddRow(
      {"dhcpEnable", Change(std::to_string(before.dhcpEnable), std::to_string(after.dhcpEnable))});
}

}  // namespace

int RunIp(const GlobalOptions& options, const IpArgs& args) {
  return WithLink(options, [&] {
    const std::string target = FormatMac(args.mac);
    FindDeviceByMac(args.mac);
    AddressSettings current;
    std::string failed;
    if (!ReadAddressRecord(args.mac, current, &failed)) {
      Complain(RequestFailure(failed, target));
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
    const AddressChange change = RecordChange(args.mac, current.ipSetup, current.dhcpEnable,
                                              wanted.ipSetup, wanted.dhcpEnable);
    if (!AddressChangeAllowed(change, args.force, args.seconds)) {
      return kExitUsage;
    }
    const AddressUpdateOutcome outcome = UpdateAddressRecord(args.mac, current, wanted);
    const bool rebooted = outcome.Rebooted();

    if (options.json) {
      Json before = Json::object(), requested = Json::object();
      AddSettings(before, current);
      AddSettings(requested, wanted);
      const Json doc = {{"mac", target},
                        {"before", std::move(before)},
                        {"requested", std::move(requested)},
                        {"sent", outcome.sent},
                        {"failed", outcome.failed},
                        {"rebooted", rebooted}};
      Print(JsonText(doc) + "\n");
    } else {
      TextTable t;
      t.AddRow({"mac", target});
      AddSettingRows(t, current, wanted);
      for (const std::string& r : outcome.sent) t.AddRow({r, "done"});
      for (const std::string& r : outcome.failed) t.AddRow({r, "failed"});
      std::string text = t.Render();
      if (outcome.failed.empty()) text += "Update Success!\n";
      Print(text);
    }
    return outcome.failed.empty() ? kExitOk : kExitDevice;
  });
}

}  // namespace lumetra::cli
