#include "startup/link_startup.h"

#include "discovery/registry.h"
#include "link/link.h"
#include "protocol/codec.h"

namespace lumetra {
namespace {

// What follows the link start in every start-up: nothing of an earlier exchange is carried
// over, and the registry lock exists before the first scan.
void ResetReceiveSide() {
  IptvResetReceiveState(kReplyStaleLimitMs);
  IptvCreateDeviceInfoDb();
}

}  // namespace

void StartLinkWithAddress(const Ipv4& localAddress, const Ipv4& mask, ReplyTiming timing) {
  SetReplyTiming(timing);
  IptvLinkStartup(localAddress);
  IptvSetSubnetMask(mask);
  IptvSetBroadcastIp(DirectedBroadcast(localAddress, mask));
  ResetReceiveSide();
}

void StartLinkFromChoice(const InterfaceChoice& choice) {
  if (choice.chosen && choice.deviceIp != Ipv4{}) {
    IptvLinkStartup(choice.deviceIp);
  } else {
    IptvLinkStartupByHostName();
  }
  IptvSetBroadcastIp(choice.broadcastIp);
  ResetReceiveSide();
}

void StartLinkOnLocalInterface() {
  StartLinkFromChoice(ChooseLocalInterface(ReadLinuxAdapters()));
}

}  // namespace lumetra
