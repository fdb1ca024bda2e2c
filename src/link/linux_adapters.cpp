// The adapter list on Linux.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_arp.h>
#include <linux/if_packet.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>

#include "link/interface_choice.h"

namespace lumetra {
namespace {

// The kernel's ARP hardware number, read from the interface's type file, picks the type; a missing
// or unreadable file gives kIfTypeOther. Wireless interfaces commonly report ARPHRD_ETHER too, so
// a "wireless" directory beside the file tells the two apart.
int AdapterType(const std::string& sysClassNet, const std::string& name) {
  std::ifstream in(sysClassNet + "/" + name + "/type");
  int arp = -1;
  if (!(in >> arp)) return kIfTypeOther;
  switch (arp) {
    case ARPHRD_ETHER: {
      struct stat st {};
      const std::string wireless = sysClassNet + "/" + name + "/wireless";
      return ::stat(wireless.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kIfTypeIeee80211
                                                                       : kIfTypeEthernet;
    }
    case ARPHRD_LOOPBACK:
      return kIfTypeLoopback;
    case ARPHRD_PPP:
      return kIfTypePpp;
    default:
      return kIfTypeOther;
  }
}

std::string Dotted(const sockaddr* sa) {
  // The null test matters for ifa_netmask, which may be null and is passed in unchecked.
  if (sa == nullptr || sa->sa_family != AF_INET) return "0.0.0.0";
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
  return text;
}

}  // namespace

AdapterList ReadLinuxAdapters(const std::string& sysClassNet) {
  ifaddrs* raw = nullptr;
  if (::getifaddrs(&raw) != 0) return std::nullopt;
  // Takes ownership only after getifaddrs succeeded, and frees the list on every way out.
  std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> list(raw, &::freeifaddrs);

  std::vector<AdapterRecord> adapters;
  // getifaddrs yields one entry per address, so an interface can turn up several times; this
  // merges them by name in first-seen order. The returned reference lasts only until the next
  // emplace_back, which is why the loop fetches it anew for each entry.
  auto find = [&](const char* name) -> AdapterRecord& {
    for (auto& a : adapters) {
      if (a.name == name) return a;
    }
    AdapterRecord& a = adapters.emplace_back();
    a.name = name;
    a.description = name;
    a.type = AdapterType(sysClassNet, name);
    return a;
  };
  for (const ifaddrs* i = raw; i != nullptr; i = i->ifa_next) {
    if (i->ifa_name == nullptr) continue;
    AdapterRecord& a = find(i->ifa_name);
    // Tested after find, so an interface without any address still gets its record.
    if (i->ifa_addr == nullptr) continue;
    if (i->ifa_addr->sa_family == AF_PACKET) {
      const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
      a.hardwareAddress.assign(ll->sll_addr, ll->sll_addr + ll->sll_halen);
    } else if (i->ifa_addr->sa_family == AF_INET) {
      a.addresses.push_back({Dotted(i->ifa_addr), Dotted(i->ifa_netmask)});
    }
  }
  for (auto& a : adapters) {
    // Gives every returned record at least one address entry.
    if (a.addresses.empty()) a.addresses.push_back({"0.0.0.0", "0.0.0.0"});
  }
  return adapters;
}

}  // namespace lumetra
