// The two threads of an upgrade. UpgradeWorker reads the image and runs the transfer;
// ProgressMonitor shows the bar and the label every tick and the result box at the end.
// Neither touches a widget: each control operation is handed to the UI thread (ui::Invoke),
// and the result box goes through ui::ShowMessageBox. The worker hands nothing over while the
// transfer holds the link lock.
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <filesystem>

#include "console/activity_record.h"
#include "console/upgrade_dialog.h"
#include "console/upgrade_run.h"
#include "link/log.h"
#include "operations/upgrade_run.h"
#include "ui/controls.h"
#include "ui/invoke.h"
#include "ui/message_box.h"
#include "upgrade/firmware_image.h"
#include "upgrade/firmware_transfer.h"
#include "upgrade/upgrade_status.h"
#include "upgrade/upgrade_texts.h"

namespace lumetra {

void UpgradeDialog::UpgradeWorker(std::stop_token stop, const std::shared_ptr<UpgradeRun>& run) {
  std::string error;
  const auto image = ReadFirmwareImage(run->imagePath, &error);
  if (!image) {
    // Nothing starts; the label and the bar stay as they were.
    LogLine("Firmware image not read: %s\n", error.c_str());
    ui::ShowMessageBox(
        this, QMessageBox::Warning, run->caption,
        QStringLiteral("The upgrade did not start: ") + QString::fromStdString(error));
    return;
  }
  run->imageSize = static_cast<int32_t>(image->size());
  run->progress.uploadPosition = 0;
  run->progress.upgradeStatus = kUpgradeUploading;
  if (!workers_.Start([this, run](std::stop_token s) { ProgressMonitor(s, run); })) return;

  // The dialog's teardown stops the transfer as "Stop" does.
  const std::stop_callback teardown(stop, [&run] { run->stop.request_stop(); });
  const std::stop_token transferStop = run->stop.get_token();
  const operations::FirmwareKind kind =
      run->rx ? operations::FirmwareKind::kRx : operations::TxFirmwareKind(run->firmwareType);
  operations::UpgradeDevice(run->targetIp, kind, *image, run->progress, transferStop,
                            run->watchLimit);
  run->transferEnded = true;
}

void UpgradeDialog::ProgressMonitor(std::stop_token stop, const std::shared_ptr<UpgradeRun>& run) {
  const int progressId = family_.progressId;
  const auto bar = [this, progressId] { return ui::item<QProgressBar>(this, progressId); };
  const int32_t imageSize = run->imageSize;
  if (!ui::Invoke(this, [&] { bar()->setRange(0, imageSize); })) return;

  ProgressLabel label(family_.maxDots);
  for (;;) {
    // A transfer that has ended has its final status; read the flag first.
    const bool ended = run->transferEnded;
    const int32_t status = run->progress.upgradeStatus;
    const int32_t position = run->progress.uploadPosition;
    if (!ui::Invoke(this, [&] { bar()->setValue(position); })) return;

    const UpgradeStatusMessage* message = FindUpgradeStatusMessage(status);
    if (message != nullptr || ended) {
      if (stop.stop_requested()) return;
      if (!ui::Invoke(this, [this] { TransferOver(); })) return;
      // A code without a message of its own still ends the upgrade, as "Unknown ...".
      const QMessageBox::Icon icon =
          message != nullptr && message->icon == UpgradeStatusIcon::kInformation
              ? QMessageBox::Information
              : QMessageBox::Critical;
      LogLine("Firmware upgrade result: %d\n", static_cast<int>(status));
      RecordDeviceChangeAt(
          run->targetIp, run->rx ? 0 : 1,
          QStringLiteral("firmware upgrade with ") +
              QString::fromStdString(std::filesystem::path(run->imagePath).filename().string()),
          QString::fromStdString(UpgradeResultText(status)));
      ui::ShowMessageBox(this, icon, QString::fromLatin1(kUpgradeResultTitle),
                         QString::fromStdString(UpgradeResultText(status)));
      if (!ui::Invoke(this, [&] { bar()->setValue(0); })) return;
      if (!ui::SleepFor(stop, run->monitorInterval)) return;
      break;
    }
    if (status == kUpgradeUploading || status == kUpgradeInProgress) {
      const QString text = QString::fromStdString(label.Next(status, position));
      if (!ui::Invoke(this, [&] { SetStatusText(text); })) return;
    }
    if (!ui::SleepFor(stop, run->monitorInterval)) return;
  }
  ui::Invoke(this, [this] { SetStatusText(QString()); });
}

}  // namespace lumetra
