#include "cli/address_check.h"

#include <vector>

#include "cli/session.h"
#include "operations/scan_run.h"

namespace lumetra::cli {

std::string RefusalText(const AddressRefusal& refusal) {
  return refusal.Message() + "; nothing was sent" +
         (refusal.forceable ? " (--force takes it all the same)" : "");
}

bool AddressChangeAllowed(const AddressChange& change, bool force, int scanSeconds, bool scanned) {
  // The rules of the values first: a value no device could use needs no scan to refuse.
  auto refusal = CheckAddressChange(change, {}, force);
  if (!refusal && NeedsScan(change, force)) {
    if (!scanned) ClearAndScan(scanSeconds * 1000);
    const std::vector<ScannedDevice> scan = ScannedDevices();
    refusal = CheckAddressChange(change, scan, force);
  }
  if (refusal) Complain(RefusalText(*refusal), error_code::kAddressRefused);
  return !refusal;
}

}  // namespace lumetra::cli
