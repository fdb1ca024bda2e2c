// The link start-up of a program that talks to devices: the link on an address (given, or
// chosen from the adapter list), the subnet mask and directed broadcast address, a fresh reply
// reassembly and the registry lock. It sits above the layers it starts, which do not know it.
#pragma once

#include "link/interface_choice.h"
#include "link/ipv4.h"
#include "link/reply_timing.h"

namespace lumetra {

// Starts the link on a given address and mask instead of the interface search: reply timing,
// startup, mask, directed broadcast address, reply reset, registry lock.
void StartLinkWithAddress(const Ipv4& localAddress, const Ipv4& mask, ReplyTiming timing = {});

// Starts the link from a choice: by address when one was chosen, else by host name; then
// stores the broadcast address, resets the reply reassembly and creates the registry lock.
void StartLinkFromChoice(const InterfaceChoice& choice);

// The whole start-up sequence over the system's adapter list.
void StartLinkOnLocalInterface();

}  // namespace lumetra
