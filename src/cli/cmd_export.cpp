// export: every device a scan finds as a site file on standard output: hardware address, kind,
// name, group and device identifiers, address settings and, with --with-setup, the setup
// page's fields. A device whose settings could not be read is still written (that part as
// null or left out), named on standard error, and the run ends with exit code 1. On a terminal
// the count of devices read stays on standard error while it runs; a one-line summary ends it.
// Ctrl-C stops the reads after the device in progress; the file is then not written at all, so
// that no part of a site passes for the whole of it (exit code 1).
#include "cli/commands.h"
#include "cli/interrupt_flag.h"
#include "cli/json_text.h"
#include "cli/progress_line.h"
#include "cli/request_outcome.h"
#include "cli/session.h"
#include "operations/site_export.h"

namespace lumetra::cli {

int RunExport(const GlobalOptions& options, const ExportArgs& args) {
  return WithLink(options, [&] {
    const InterruptFlag interrupt;
    operations::FoundSite found = operations::ScanSite(args.seconds);
    if (interrupt.Raised()) {
      Complain("interrupted during the scan; no site file written", error_code::kInterrupted);
      return kExitDevice;
    }
    const size_t total = found.devices.size();
    size_t done = 0;
    {
      ProgressLine progress(stderr, StandardErrorIsTerminal(), "export", total, "devices");
      operations::ExportReads reads;
      reads.withSetup = args.withSetup;
      reads.progress = [&](size_t n) { progress.Show(n); };
      reads.failed = [](const std::string& request, const std::string& target) {
        ComplainRequest(request, target);
      };
      reads.stop = [&] { return interrupt.Raised(); };
      done = operations::ReadSiteSettings(found, reads);
    }
    if (done < total) {
      Complain("interrupted: stopped after " + std::to_string(done) + " of " +
                   std::to_string(total) + " devices; no site file written",
               error_code::kInterrupted);
      return kExitDevice;
    }
    // Readable by people and by diff: one member per line.
    Print(JsonText(operations::ExportDocument(found, args.withSetup), 2) + "\n");
    const size_t unread = operations::UnreadDevices(found);
    if (unread > 0) Complain("some settings could not be read; they are null in the file");
    Note("export: " + std::to_string(found.devices.size()) + " devices, " + std::to_string(unread) +
         " with settings unread");
    return unread == 0 ? kExitOk : kExitDevice;
  });
}

}  // namespace lumetra::cli
