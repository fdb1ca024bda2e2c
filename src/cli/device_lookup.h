// A device as the command line named it (IPv4 or hardware address), found by a scan when the
// request needs what was not given: the hardware address of broadcast requests, the address
// and family of a setup page's requests. Call with the link started.
#pragma once

#include <optional>
#include <string>

#include "cli/cli_args.h"
#include "link/ipv4.h"
#include "setup/setup_record.h"

namespace lumetra::cli {

// One device of the scan: where it answered from, its hardware address and family.
struct ScannedRef {
  Ipv4 ip{};
  MacAddress mac{};
  DeviceFamily family = DeviceFamily::kRx;
};

// "127.0.1.1" or "0211AABBCCDD", as the command line gave it.
std::string RefText(const DeviceRef& device);

// "transmitter" or "receiver".
const char* FamilyWord(DeviceFamily family);

// The device `device` names in the registry (filled by a scan), or nullopt.
std::optional<ScannedRef> FindInRegistry(const DeviceRef& device);

// A scan of `seconds`, then FindInRegistry; nullopt with the error on standard error when no
// device of the scan matches ("no device with the address ... answered the scan").
std::optional<ScannedRef> FindByScan(const DeviceRef& device, int seconds);

// The hardware address of `device`: the one given, or found by a scan.
std::optional<MacAddress> MacOf(const DeviceRef& device, int seconds);

// A scan, and when it finds the device at `ip` to be of the other family than `family`,
// "IP is a transmitter" (or receiver) on standard error; true when it said so. (A device the
// scan does not find is taken to be what it was said to be.)
bool ReportWrongFamily(const Ipv4& ip, DeviceFamily family, int seconds);

}  // namespace lumetra::cli
