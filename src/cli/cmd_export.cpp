// export: every device a scan finds as a site file on standard output: hardware address, kind,
// name, group and device identifiers, address settings and, with --with-setup, the setup
// page's fields. A device whose settings could not be read is still written (that part as
// null or left out), named on standard error, and the run ends with exit code 1. On a terminal
// the count of devices read stays on standard error while it runs; a one-line summary ends it.
#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/progress_line.h"
#include "cli/session.h"
#include "cli/site_read.h"
#include "site/site_file.h"

namespace lumetra::cli {

int RunExport(const GlobalOptions& options, const ExportArgs& args) {
  return WithLink(options, [&] {
    FoundSite found = ScanSite(args.seconds);
    {
      ProgressLine progress(stderr, StandardErrorIsTerminal(), "export", found.devices.size(),
                            "devices");
      for (size_t i = 0; i < found.devices.size(); ++i) {
        progress.Show(i);
        ReadDeviceSettings(found.site.devices[i], found.devices[i],
                           ReadWish{.address = true, .setup = args.withSetup});
      }
    }
    Json devices = Json::array();
    bool complete = true;
    for (size_t i = 0; i < found.devices.size(); ++i) {
      const FoundDevice& f = found.devices[i];
      complete = complete && f.failedReads.empty();
      const Json unread = nullptr;
      const Json* setup = !args.withSetup ? nullptr : f.setupJson ? &*f.setupJson : &unread;
      devices.push_back(site::SiteDeviceJson(found.site.devices[i], setup));
    }
    // Readable by people and by diff: one member per line.
    Print(JsonText(site::SiteDocument(std::move(devices)), 2) + "\n");
    if (!complete) Complain("some settings could not be read; they are null in the file");
    size_t unread = 0;
    for (const FoundDevice& f : found.devices) unread += f.failedReads.empty() ? 0 : 1;
    Note("export: " + std::to_string(found.devices.size()) + " devices, " + std::to_string(unread) +
         " with settings unread");
    return complete ? kExitOk : kExitDevice;
  });
}

}  // namespace lumetra::cli
