/*
 * Adds to the policy's message that nothing was sent and, if forceable, a --force hint.
 */
#include "cli/address_check.h"

namespace lumetra::cli {

std::string RefusalText(const AddressRefusal& refusal) {
  return refusal.Message() + "; nothing was sent" +
         (refusal.forceable ? " (--force takes it all the same)" : "");
}

}  // namespace lumetra::cli
