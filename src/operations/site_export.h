// The site as it is now, for an export or an import: a scan, then for each device found its
// address settings (by hardware address) and, when wanted, its setup page's fields.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/ipv4.h"
#include "site/site_file.h"
#include "site/site_snapshot.h"

namespace lumetra::operations {

// What to read of one device beyond the scan.
struct ReadWish {
  bool address = true;
  bool setup = false;
};

struct FoundDevice {
  Ipv4 ip{};                             // where the scan found it
  std::optional<site::Json> setupJson;   // the setup object of the site file, when read
  std::vector<std::string> failedReads;  // requests that failed (that part stays unknown)
};

struct FoundSite {
  site::Site site;                   // Tx first, then Rx, in list order; each address once
  std::vector<FoundDevice> devices;  // the same order
};

// Told of a failed read right after it, while the engine's last result is still its own:
// the request and the device as text (hardware address for the address read, IPv4 address
// for the setup read).
using ReadFailed = std::function<void(const std::string& request, const std::string& target)>;

// Clears the registry and scans for `seconds` with the link started: every device found, with
// its list fields only.
FoundSite ScanSite(int seconds);
// The devices the registry lists now (the last scan), as ScanSite gives them: for a front end
// that runs its scans itself.
FoundSite ListedSite();

// Reads what `wish` asks for of one scanned device into `device` and `found`. A failed read is
// named in failedReads and to `failed`; the other read still runs.
void ReadDeviceSettings(site::SiteDevice& device, FoundDevice& found, const ReadWish& wish,
                        const ReadFailed& failed = {});

struct ExportReads {
  bool withSetup = false;
  std::function<void(size_t done)> progress;  // before each device, with the count done
  ReadFailed failed;
  std::function<bool()> stop;  // asked between devices; true leaves the rest unread
};

// The reads of an export, device after device in scan order; the number of devices read.
size_t ReadSiteSettings(FoundSite& found, const ExportReads& reads);

// The site file of what was read: a device whose settings could not be read keeps them as
// null (its setup object null when the setup was wanted).
site::Json ExportDocument(const FoundSite& found, bool withSetup);

// The number of devices with a read that failed.
size_t UnreadDevices(const FoundSite& found);

}  // namespace lumetra::operations
