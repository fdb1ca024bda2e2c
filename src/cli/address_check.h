// The address policy as lumetractl applies it: a scan first when the check looks at the other
// devices, and a refusal that says what was refused and why.
#pragma once

#include <string>

#include "setup/address_policy.h"

namespace lumetra::cli {

// "<field> <value> <rule>; nothing was sent", and how to go past it when --force may.
std::string RefusalText(const AddressRefusal& refusal);

// The check of one planned change, after a scan of `scanSeconds` when the check needs the other
// devices (with the link started; `scanned`: the registry holds a scan of this run already).
// true: it may be sent; false: the refusal is on standard error.
bool AddressChangeAllowed(const AddressChange& change, bool force, int scanSeconds,
                          bool scanned = false);

}  // namespace lumetra::cli
