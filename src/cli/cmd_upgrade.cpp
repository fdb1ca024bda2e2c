// upgrade: the firmware transfer on a worker thread, its progress on standard error every
// 500 ms, then the result text of the final status.
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/session.h"
#include "cli/upgrade_texts.h"
#include "upgrade/firmware_transfer.h"
#include "upgrade/upgrade_status.h"

namespace lumetra::cli {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(500);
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

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The whole file, or nullopt with a message.
std::optional<std::vector<uint8_t>> ReadImage(const std::string& path, std::string* error) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    *error = "cannot open \"" + path + "\": " + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<uint8_t> image;
  uint8_t buffer[65536];
  for (;;) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    image.insert(image.end(), buffer, buffer + n);
    if (image.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
      *error = "\"" + path + "\" is too large for a firmware image";
      return std::nullopt;
    }
    if (n < sizeof buffer) break;
  }
  if (std::ferror(file.get())) {
    *error = "cannot read \"" + path + "\": " + std::strerror(errno);
    return std::nullopt;
  }
  return image;
}

// Joins the worker when the run ends, whichever way it ends.
struct Joined {
  std::thread& thread;
  ~Joined() {
    if (thread.joinable()) thread.join();
  }
};

}  // namespace

int RunUpgrade(const GlobalOptions& options, const UpgradeArgs& args) {
  std::string error;
  const auto image = ReadImage(args.file, &error);
  if (!image) {
    Complain(std::string(OptionOf(args.kind)) + " FILE: " + error);
    return kExitUsage;
  }
  if (image->empty()) {
    // A device has nothing to upgrade to, and the status queries that would follow an
    // empty transfer need not ever end.
    Complain(std::string(OptionOf(args.kind)) + " FILE: \"" + args.file + "\" is empty");
    return kExitUsage;
  }

  return WithLink(options, [&] {
    const bool rx = args.kind == FirmwareKind::kRx;
    UpgradeProgress progress;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;

    std::thread worker([&] {
      if (rx) {
        IptvRxUpgradeFirmware(args.device, *image, progress);
      } else {
        IptvTxUpgradeFirmware(args.device,
                              args.kind == FirmwareKind::kTx ? kTxFirmware : kEncoderFirmware,
                              *image, progress);
      }
      std::lock_guard lock(mutex);
      done = true;
      ended.notify_all();
    });
    Joined joined{worker};

    ProgressLabel label(rx ? kRxDialogDots : kTxDialogDots);
    std::string shown;
    for (;;) {
      const std::string text = label.Next(progress.upgradeStatus, progress.uploadPosition);
      if (!text.empty() && text != shown) {
        std::fprintf(stderr, "%s\n", text.c_str());
        shown = text;
      }
      std::unique_lock lock(mutex);
      if (ended.wait_for(lock, kProgressInterval, [&] { return done; })) break;
    }
    worker.join();

    const int32_t status = progress.upgradeStatus;
    const std::string result = UpgradeResultText(status);
    if (options.json) {
      JsonWriter w;
      w.BeginObject()
          .StringMember("ip", FormatIpv4(args.device))
          .StringMember("file", args.file)
          .NumberMember("bytes", static_cast<int64_t>(image->size()))
          .NumberMember("status", status)
          .StringMember("result", result)
          .EndObject();
      Print(w.Text() + "\n");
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
