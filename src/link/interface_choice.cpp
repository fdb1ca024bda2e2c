/*
 * Goes through the adapter list until an Ethernet adapter passes both the hardware address check
 * and the check of its IP addresses. Each address processed is split into octets and joined with
 * its mask into a broadcast address, and the mask goes to the link at once, so a call changes link
 * state besides returning a result. The card and entry counters serve the log alone.
 */
#include "link/interface_choice.h"

#include <cstdlib>
#include <string_view>

#include "link/link.h"
#include "link/log.h"

namespace lumetra {
namespace {

// The adapter with exactly this hardware address is never chosen.
constexpr uint8_t kExcludedHardwareAddress[6] = {0xF4, 0x6B, 0x8C, 0x87, 0x1F, 0x54};

// The size of one adapter record of the classic adapter list; a longer list overflows the
// first request buffer.
constexpr size_t kFirstRequestAdapters = 1;

// Affects the log only; a type not listed here adds nothing to the number already logged.
void LogType(int type) {
  switch (type) {
    case 1:
      LogLine("netstyle:OTHER \n");
      break;
    case 6:
      LogLine("netstyle:ETHERNET \n");
      break;
    case 9:
      LogLine("netstyle:TOKENRING \n");
      break;
    case 15:
      LogLine("netstyle:FDDI \n");
      break;
    case 23:
      LogLine("PP\n");
      LogLine("netstyle:PPP \n");
      break;
    case 24:
      LogLine("netstyle:LOOPBACK \n");
      break;
    case 28:
      LogLine("netstyle:SLIP \n");
      break;
    case 71:
      LogLine("IF_TYPE_IEEE80211 \n");
      break;
    default:
      break;
  }
}

// An address that is not six bytes long cannot match, so such an adapter stays eligible.
bool IsExcluded(const std::vector<uint8_t>& mac) {
  if (mac.size() != 6) return false;
  for (size_t i = 0; i < 6; ++i) {
    if (mac[i] != kExcludedHardwareAddress[i]) return false;
  }
  return true;
}

// Splits dotted text at "." and converts each piece with a plain decimal conversion.
void SplitDotted(const std::string& text, Ipv4& out, bool mask) {
  // Text with fewer than four pieces leaves the remaining octets of `out` as they were.
  size_t start = 0;
  for (size_t i = 0; i < 4 && start <= text.size(); ++i) {
    size_t end = text.find('.', start);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(start, end - start);
    if (mask) {
      LogLine("--netmask : %s--\n", piece.c_str());
    } else {
      LogLine("--%s--\n", piece.c_str());
    }
    out[i] = static_cast<uint8_t>(std::atoi(piece.c_str()));
    LogLine("+++%d+++\n", out[i]);
    if (end == text.size()) break;
    start = end + 1;
  }
}

}  // namespace

InterfaceChoice ChooseLocalInterface(const AdapterList& adapters) {
  InterfaceChoice c;
  if (!adapters) return c;
  if (adapters->size() > kFirstRequestAdapters) {
    LogLine("--- pIpAdapterInfo! ERROR_BUFFER_OVERFLOW----\n");
  }
  int card = 0;
  int entry = 0;
  size_t index = 0;
  for (; index < adapters->size() && !c.chosen; ++index) {
    const AdapterRecord& a = (*adapters)[index];
    ++card;
    LogLine("card num:%d \n", card);
    LogLine("card name:%s \n", a.name.c_str());
    LogLine("card des:%s \n", a.description.c_str());
    LogLine("netstyle:%d \n", a.type);
    LogType(a.type);
    c.chosen = a.type == kIfTypeEthernet && !IsExcluded(a.hardwareAddress);
    if (!c.chosen) continue;
    for (const AdapterAddress& addr : a.addresses) {
      ++entry;
      LogLine("ip num:%d \n", entry);
      LogLine("ip addr:%s \n", addr.ip.c_str());
      // Once an address has been turned down, the adapter's remaining ones are just counted and
      // logged.
      if (!c.chosen) continue;
      SplitDotted(addr.ip, c.deviceIp, false);
      if (c.deviceIp[0] == 0) c.chosen = false;
      SplitDotted(addr.mask, c.maskIp, true);
      c.broadcastIp = DirectedBroadcast(c.deviceIp, c.maskIp);
      IptvSetSubnetMask(c.maskIp);
      LogLine("mDeviceBroadcastIp:%d,%d,%d,%d+++\n", c.broadcastIp[0], c.broadcastIp[1],
              c.broadcastIp[2], c.broadcastIp[3]);
    }
  }
  // The loop has already stepped past the chosen adapter, so this is logged only if another
  // follows: with three adapters and the second chosen, index is 2; with the third chosen it is 3
  // and nothing is logged.
  if (c.chosen && index < adapters->size()) LogLine("---delete pIpAdapterInfo!----\n");
  return c;
}

}  // namespace lumetra
