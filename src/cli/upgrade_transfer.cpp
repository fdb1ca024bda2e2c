#include "cli/upgrade_transfer.h"

#include <pthread.h>

#include <ctime>
#include <stop_token>

#include "upgrade/upgrade_texts.h"

namespace lumetra::cli {
namespace {

// Progress lines every 500 ms; between them the run looks for its end and for an interrupt
// every 50 ms.
constexpr int kSlicesPerTick = 10;
constexpr auto kSlice = std::chrono::milliseconds(50);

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

operations::UpgradeRunResult TransferFirmware(std::span<const Ipv4> devices,
                                              std::span<const uint8_t> image,
                                              operations::UpgradeRunOptions options,
                                              InterruptCatcher& interrupts,
                                              const TransferWatch& watch) {
  std::stop_source stop;
  const int dots = options.kind == FirmwareKind::kRx ? kRxDialogDots : kTxDialogDots;
  ProgressLabel label(dots);
  std::string shown;
  int ticks = 0;
  options.tick = kSlice;
  options.starting = [&, starting = options.starting](size_t device) {
    label = ProgressLabel(dots);
    shown.clear();
    ticks = 0;
    if (starting) starting(device);
  };
  options.onTick = [&](size_t device, const UpgradeProgress& progress) {
    if (watch.progress && ticks++ % kSlicesPerTick == 0) {
      const std::string text = label.Next(progress.upgradeStatus, progress.uploadPosition);
      if (!text.empty() && text != shown) {
        watch.progress(text);
        shown = text;
      }
    }
    if (interrupts.TakeInterrupt(std::chrono::milliseconds(0)) && !stop.stop_requested()) {
      if (watch.interrupted) watch.interrupted(device);
      stop.request_stop();
    }
  };
  return operations::RunUpgrades(devices, image, options, stop.get_token());
}

}  // namespace lumetra::cli
