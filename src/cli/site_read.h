// The site as it is now: a scan, then for each device found its address settings (by hardware
// address) and, when wanted, its setup page's fields. Used by `export` and `import`.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/json_text.h"
#include "cli/setup_show.h"
#include "site/site_snapshot.h"

namespace lumetra::cli {

// What to read of one device beyond the scan.
struct ReadWish {
  bool address = true;
  bool setup = false;
};

struct FoundDevice {
  Ipv4 ip{};                             // where the scan found it
  std::optional<Json> setupJson;         // the setup object of the site file, when read
  std::vector<std::string> failedReads;  // requests that failed (that part stays unknown)
};

struct FoundSite {
  site::Site site;                   // Tx first, then Rx, in list order; each address once
  std::vector<FoundDevice> devices;  // the same order
};

// Runs the scan (`seconds`) with the link started: every device found, with its list fields
// only.
FoundSite ScanSite(int seconds);

// Reads what `wish` asks for of one scanned device into `device` and `found`. A failed read is
// named in failedReads and on standard error; the other read still runs.
void ReadDeviceSettings(site::SiteDevice& device, FoundDevice& found, const ReadWish& wish);

// The setup object of a device in the site file: `show`'s members without those of the device
// record, which the device's own members carry.
Json SiteSetupJson(const std::vector<ShownField>& fields);

// The setup fields an import compares and sends, from what a page read: those that neither
// the list fields nor the address settings cover, and that a page can change (flags as 0 or 1).
site::SetupFields ImportableSetup(const std::vector<ShownField>& fields);

// ScanSite, then the reads `wish` asks for, device after device.
FoundSite ReadFoundSite(int seconds, const std::function<ReadWish(const site::SiteDevice&)>& wish);

}  // namespace lumetra::cli
