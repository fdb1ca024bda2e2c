// upgrade: the firmware transfer on a worker thread, its progress on standard error every
// 500 ms, then the result text of the final status. An interrupt (Ctrl-C) stops the transfer
// at the next chunk or status query and ends the run with exit code 1.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stop_token>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/session.h"
#include "upgrade/firmware_image.h"
#include "upgrade/firmware_transfer.h"
#include "upgrade/upgrade_status.h"
#include "upgrade/upgrade_texts.h"

namespace lumetra::cli {
namespace {

// Progress lines every 500 ms; between them the run looks for its end and for an interrupt
// every 50 ms.
constexpr int kSlicesPerTick = 10;
constexpr auto kSlice = std::chrono::milliseconds(50);
constexpr int kTxFirmware = 1;
constexpr int kEncoderFirmware = 2;

const char* OptionOf(FirmwareKind kind) {
  switch (kind) {
    case FirmwareKind::kTx:
      return "--tx";
    case FirmwareKind::kEncoder:
      return "--encoder";
    case FirmwareKind::kRx:
      return "--rx";
  }
  return "";
}

// Blocks SIGINT in this thread and in the threads started while it lives, so that an
// interrupt is taken by TakeInterrupt instead of ending the process. Restores the mask at the
// end.
class InterruptCatcher {
 public:
  InterruptCatcher() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
  }
  ~InterruptCatcher() {
    // An interrupt that came too late to stop anything is dropped with the run.
    TakeInterrupt(std::chrono::milliseconds(0));
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

  // Waits up to `wait` for an interrupt; true when one came.
  bool TakeInterrupt(std::chrono::milliseconds wait) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>((wait - seconds).count() * 1000000)};
    return sigtimedwait(&set_, nullptr, &timeout) == SIGINT;
  }

 private:
  sigset_t set_{};
  sigset_t previous_{};
};

}  // namespace

int RunUpgrade(const GlobalOptions& options, const UpgradeArgs& args) {
  std::string error;
  const auto image = ReadFirmwareImage(args.file, &error);
  if (!image) {
    Complain(std::string(OptionOf(args.kind)) + " FILE: " + error);
    return kExitUsage;
  }

  InterruptCatcher interrupts;
  return WithLink(options, [&] {
    const bool rx = args.kind == FirmwareKind::kRx;
    UpgradeProgress progress;
    std::atomic<bool> done{false};
    std::stop_source stop;

    // Joined on every way out of this block.
    std::jthread worker([&] {
      if (rx) {
        IptvRxUpgradeFirmware(args.device, *image, progress, stop.get_token());
      } else {
        IptvTxUpgradeFirmware(args.device,
                              args.kind == FirmwareKind::kTx ? kTxFirmware : kEncoderFirmware,
                              *image, progress, stop.get_token());
      }
      done = true;
    });

    ProgressLabel label(rx ? kRxDialogDots : kTxDialogDots);
    std::string shown;
    while (!done) {
      const std::string text = label.Next(progress.upgradeStatus, progress.uploadPosition);
      if (!text.empty() && text != shown) {
        std::fprintf(stderr, "%s\n", text.c_str());
        shown = text;
      }
      for (int slice = 0; slice < kSlicesPerTick && !done; ++slice) {
        if (interrupts.TakeInterrupt(kSlice) && !stop.stop_requested()) {
          Complain("interrupted: stopping the upgrade of " + FormatIpv4(args.device));
          stop.request_stop();
        }
      }
    }
    worker.join();

    const int32_t status = progress.upgradeStatus;
    const std::string result = UpgradeResultText(status);
    if (options.json) {
      const Json doc = {{"ip", FormatIpv4(args.device)},
                        {"file", args.file},
                        {"bytes", static_cast<int64_t>(image->size())},
                        {"status", status},
                        {"result", result}};
      Print(JsonText(doc) + "\n");
    } else {
      Print(result + "\n");
    }
    if (status != kUpgradeSucceeded) {
      Complain(UpgradeFailure(status, progress.uploadPosition, args.device,
                              rx ? "IptvRxGetUpgradeStatus" : "IptvTxGetUpgradeStatus"));
      return kExitDevice;
    }
    return kExitOk;
  });
}

}  // namespace lumetra::cli
