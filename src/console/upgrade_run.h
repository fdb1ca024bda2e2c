// What the two threads of one press of an upgrade button share. Both hold it, so it outlives
// whichever of them ends last, whatever becomes of the dialog.
#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>

#include "link/ipv4.h"
#include "upgrade/firmware_transfer.h"

namespace lumetra {

struct UpgradeRun {
  // Copied from the dialog when the button is pressed.
  Ipv4 targetIp{};
  std::string imagePath;
  int firmwareType = 0;  // 0 for a receiver
  bool rx = false;
  QString caption;
  std::chrono::milliseconds monitorInterval{500};
  std::chrono::milliseconds watchLimit{kUpgradeWatchLimit};

  // "Stop" (and the dialog's teardown) ends the transfer before its next request.
  std::stop_source stop;

  // Written by the worker before it starts the monitor.
  std::atomic<int32_t> imageSize{0};
  // Written by the transfer, read by the monitor.
  UpgradeProgress progress;
  // Set by the worker once the transfer has returned: its status is then final.
  std::atomic<bool> transferEnded{false};
};

}  // namespace lumetra
