/*
 * Reads a device's address settings with two requests and sends back what differs from them. The
 * requests go to kEveryone with the MAC naming the device, each after its own BeginRequest, and a
 * result other than 0 is a failure.
 */
#include "cli/address_update.h"

#include "cli/request_outcome.h"
#include "cli/session.h"
#include "cli/text_values.h"
#include "link/log.h"
#include "protocol/broadcast_commands.h"

namespace lumetra::cli {

// Stops at the first failure; when the second request fails, record.ipSetup may already be filled.
bool ReadAddressRecord(const MacAddress& mac, AddressRecord& record, std::string* failedRequest) {
  BeginRequest();
  if (IptvRxGetIpAddress(kEveryone, record.ipSetup, mac) != 0) {
    *failedRequest = "IptvRxGetIpAddress";
    return false;
  }
  BeginRequest();
  if (IptvRxGetDhcpMode(kEveryone, record.dhcpEnable, mac) != 0) {
    *failedRequest = "IptvRxGetDhcpMode";
    return false;
  }
  return true;
}

AddressUpdateOutcome UpdateAddressRecord(const MacAddress& mac, const AddressRecord& current,
                                         const AddressRecord& wanted) {
  AddressUpdateOutcome out;
  // Files the request's name under sent or failed, which keeps sent in the order Rebooted() relies
  // on.
  const auto send = [&](const char* request, int result) {
    (result == 0 ? out.sent : out.failed).push_back(request);
    if (result != 0) ComplainRequest(request, FormatMac(mac));
    return result == 0;
  };
  bool addressChanged = false;
  if (wanted.ipSetup != current.ipSetup) {
    LogLine("ip change!!!\n");
    BeginRequest();
    addressChanged = send("IptvRxSetIpAddress", IptvRxSetIpAddress(kEveryone, wanted.ipSetup, mac));
    if (!addressChanged) LogLine("IptvRxSetIpAddress error\n");
  }
  if (wanted.dhcpEnable != current.dhcpEnable) {
    BeginRequest();
    if (!send("IptvRxSetDhcpMode", IptvRxSetDhcpMode(kEveryone, wanted.dhcpEnable, mac))) {
      LogLine("IptvRxSetDhcpMode error\n");
    }
  }
  // A DHCP change alone brings no reboot, and a failed one does not hold it back.
  if (addressChanged) {
    LogLine("ready to reboot !!!!!!\n");
    BeginRequest();
    if (!send("IptvRxSetDeviceReboot", IptvRxSetDeviceReboot(kEveryone, mac))) {
      LogLine("reboot is failed\n");
    }
  }
  return out;
}

}  // namespace lumetra::cli
