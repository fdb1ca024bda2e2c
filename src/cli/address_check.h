// The address policy's refusal as lumetractl words it: what was refused and why.
#pragma once

#include <string>

#include "setup/address_policy.h"

namespace lumetra::cli {

// "<field> <value> <rule>; nothing was sent", and how to go past it when --force may.
std::string RefusalText(const AddressRefusal& refusal);

}  // namespace lumetra::cli
