/*
 * Turns the optional address and mask texts into a LinkAddressChoice, starts the link on that
 * address or on the local interface, and returns what is wrong with it as data. StartSession
 * starts the link first and calls CheckLink afterwards, because the checks look at the running
 * link. Problems do not stop the link here, so the caller decides what to do and still has to end
 * the session.
 */
#include "operations/session_start.h"

#include "link/link.h"
#include "startup/link_startup.h"

namespace lumetra {
namespace {

// A mask of 1 to 32 leading one bits and nothing after them.
bool IsContiguousMask(const Ipv4& mask) {
  const uint32_t bits = ToHostOrder(mask);
  const uint32_t hostBits = ~bits;
  return bits != 0 && (hostBits & (hostBits + 1)) == 0;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

}  // namespace

LinkAddressChoice ReadLinkAddress(const std::optional<std::string>& localText,
                                  const std::optional<std::string>& maskText) {
  LinkAddressChoice choice;
  if (!localText && !maskText) return choice;
  if (!localText || !maskText) {
    choice.error = "--local and --mask must be given together";
    return choice;
  }
  const auto ip = ParseIpv4(*localText);
  if (!ip) {
    choice.error = "--local: not an IPv4 address: " + Quoted(*localText);
    return choice;
  }
  const auto mask = ParseIpv4(*maskText);
  if (!mask) {
    choice.error = "--mask: not an IPv4 address: " + Quoted(*maskText);
    return choice;
  }
  if (!IsContiguousMask(*mask)) {
    choice.error = "--mask: not a contiguous subnet mask of /1 to /32: " + Quoted(*maskText);
    return choice;
  }
  choice.address = LinkAddress{*ip, *mask};
  return choice;
}

LinkCheck CheckLink() {
  LinkCheck problems;
  problems.replyPorts = LinkReplyPortProblem();
  if (const Ipv4 local = LinkLocalIp(); !IsLocalAddress(local)) problems.foreignAddress = local;
  return problems;
}

LinkCheck StartSession(const std::optional<LinkAddress>& address) {
  if (address) {
    StartLinkWithAddress(address->ip, address->mask);
  } else {
    StartLinkOnLocalInterface();
  }
  LinkCheck problems = CheckLink();
  // CheckLink leaves this false; Refused() needs it to tell a given foreign address from a chosen
  // one.
  problems.addressGiven = address.has_value();
  return problems;
}

void EndSession() {
  IptvLinkShutdown();
}

std::string LinkProblemsText(const LinkCheck& problems) {
  std::string text;
  if (!problems.replyPorts.empty()) {
    text = problems.replyPorts +
           "; only one of the console, lumetractl and lumetrad can use the devices on this "
           "machine at a time";
  }
  if (problems.foreignAddress) {
    if (!text.empty()) text += "; ";
    text += FormatIpv4(*problems.foreignAddress) +
            " is not an address of this computer: devices could not answer to it";
  }
  return text;
}

}  // namespace lumetra
