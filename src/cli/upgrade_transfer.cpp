/*
 * Runs a blocking firmware transfer on a worker thread while the calling thread reports progress
 * and listens for SIGINT. The two share the progress record, the `done` flag and a stop source. An
 * InterruptCatcher must exist before TransferFirmware starts the worker, because a new thread
 * inherits the signal mask and an unblocked SIGINT there would end the process.
 */
#include "cli/upgrade_transfer.h"

#include <pthread.h>

#include <atomic>
#include <ctime>
#include <stop_token>
#include <thread>

#include "upgrade/firmware_transfer.h"
#include "upgrade/upgrade_texts.h"

namespace lumetra::cli {
namespace {

// Progress lines every 500 ms; between them the run looks for its end and for an interrupt
// every 50 ms.
constexpr int kSlicesPerTick = 10;
constexpr auto kSlice = std::chrono::milliseconds(50);
constexpr int kTxFirmware = 1;
constexpr int kEncoderFirmware = 2;

}  // namespace

InterruptCatcher::InterruptCatcher() {
  sigemptyset(&set_);
  sigaddset(&set_, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set_, &previous_);
}

// The pending signal has to be taken before the mask is restored: once unblocked, it would be
// delivered at once.
InterruptCatcher::~InterruptCatcher() {
  // An interrupt that came too late to stop anything is dropped with the run.
  TakeInterrupt(std::chrono::milliseconds(0));
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

// The wait is split because the nanosecond part must stay below one second: 50 ms becomes 0 s and
// 50000000 ns, 1500 ms becomes 1 s and 500000000 ns. A timeout or a failed wait gives -1, hence
// false.
bool InterruptCatcher::TakeInterrupt(std::chrono::milliseconds wait) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
  const timespec timeout{static_cast<time_t>(seconds.count()),
                         static_cast<long>((wait - seconds).count() * 1000000)};
  return sigtimedwait(&set_, nullptr, &timeout) == SIGINT;
}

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

const char* StatusRequestOf(FirmwareKind kind) {
  return kind == FirmwareKind::kRx ? "IptvRxGetUpgradeStatus" : "IptvTxGetUpgradeStatus";
}

TransferResult TransferFirmware(const Ipv4& device, FirmwareKind kind,
                                std::span<const uint8_t> image, InterruptCatcher& interrupts,
                                const TransferWatch& watch) {
  const bool rx = kind == FirmwareKind::kRx;
  UpgradeProgress progress;
  std::atomic<bool> done{false};
  std::stop_source stop;
  TransferResult result;
  {
    // Joined on every way out of this block.
    std::jthread worker([&] {
      if (rx) {
        IptvRxUpgradeFirmware(device, image, progress, stop.get_token());
      } else {
        IptvTxUpgradeFirmware(device, kind == FirmwareKind::kTx ? kTxFirmware : kEncoderFirmware,
                              image, progress, stop.get_token());
      }
      done = true;
    });

    ProgressLabel label(rx ? kRxDialogDots : kTxDialogDots);
    std::string shown;
    while (!done) {
      if (watch.progress) {
        const std::string text = label.Next(progress.upgradeStatus, progress.uploadPosition);
        if (!text.empty() && text != shown) {
          watch.progress(text);
          shown = text;
        }
      }
      // TakeInterrupt is also the sleep here: ten slices of 50 ms make the 500 ms tick, and `done`
      // is seen within one slice.
      for (int slice = 0; slice < kSlicesPerTick && !done; ++slice) {
        // The signal is taken first, so further interrupts are used up without calling the watcher
        // again.
        if (interrupts.TakeInterrupt(kSlice) && !stop.stop_requested()) {
          result.interrupted = true;
          if (watch.interrupted) watch.interrupted();
          stop.request_stop();
        }
      }
    }
  }
  // Read after the worker is joined, so these are its last values. `interrupted` may be set even
  // when the transfer had already run to its end.
  result.status = progress.upgradeStatus;
  result.uploadPosition = progress.uploadPosition;
  return result;
}

}  // namespace lumetra::cli
