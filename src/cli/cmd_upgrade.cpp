// upgrade IP: the firmware transfer with its progress on standard error every 500 ms, then the
// result text of the final status. An interrupt (Ctrl-C) stops the transfer at the next chunk
// or status query and ends the run with exit code 1. Several devices: cmd_upgrade_bulk.cpp.
#include <cstdio>

#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/session.h"
#include "cli/upgrade_transfer.h"
#include "upgrade/firmware_image.h"
#include "upgrade/upgrade_status.h"
#include "upgrade/upgrade_texts.h"

namespace lumetra::cli {

int RunUpgrade(const GlobalOptions& options, const UpgradeArgs& args) {
  std::string error;
  const auto image = ReadFirmwareImage(args.file, &error);
  if (!image) {
    Complain(std::string(OptionOf(args.kind)) + " FILE: " + error, error_code::kFile);
    return kExitUsage;
  }
  if (!args.Single()) return RunUpgradeOfMany(options, args, *image);

  const Ipv4 device = std::get<Ipv4>(args.targets.front());
  InterruptCatcher interrupts;
  return WithLink(options, [&] {
    TransferWatch watch;
    watch.progress = [](const std::string& label) { Note(label); };
    watch.interrupted = [&](size_t) {
      Complain("interrupted: stopping the upgrade of " + FormatIpv4(device),
               error_code::kInterrupted);
    };
    operations::UpgradeRunOptions run;
    run.kind = args.kind;
    const operations::UpgradeRunResult ran =
        TransferFirmware(std::span(&device, 1), *image, run, interrupts, watch);
    const operations::DeviceUpgrade r =
        ran.devices.empty() ? operations::DeviceUpgrade{} : ran.devices.front();

    const std::string result = UpgradeResultText(r.status);
    if (options.json) {
      const Json doc = {{"ip", FormatIpv4(device)},
                        {"file", args.file},
                        {"bytes", static_cast<int64_t>(image->size())},
                        {"status", r.status},
                        {"result", result}};
      Print(JsonText(doc) + "\n");
    } else {
      Print(result + "\n");
    }
    if (r.status != kUpgradeSucceeded) {
      Complain(UpgradeFailure(r.status, r.uploadPosition, device, StatusRequestOf(args.kind)));
      return kExitDevice;
    }
    return kExitOk;
  });
}

}  // namespace lumetra::cli
