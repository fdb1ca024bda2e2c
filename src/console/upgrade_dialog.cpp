// The upgrade dialog on the UI thread: file choices, upgrade buttons, closing.
#include "console/upgrade_dialog.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>

#include "console/upgrade_run.h"
#include "link/log.h"
#include "ui/controls.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "upgrade/firmware_image.h"

namespace lumetra {

UpgradeDialog::UpgradeDialog(UpgradeFamily family, QWidget* parent)
    : ui::Dialog(family.dialogTemplate, parent),
      family_(std::move(family)),
      firmwarePaths_(family_.images.size()) {}

UpgradeDialog::~UpgradeDialog() {
  // The threads use the dialog's controls and its worker group: they end first.
  workers_.StopAndJoin();
}

QString UpgradeDialog::FirmwarePath(int upgradeId) const {
  for (size_t i = 0; i < family_.images.size(); ++i) {
    if (family_.images[i].upgradeId == upgradeId) return firmwarePaths_[i];
  }
  return {};
}

void UpgradeDialog::OnCommand(int id) {
  for (size_t i = 0; i < family_.images.size(); ++i) {
    if (id == family_.images[i].chooseId) return OnChooseImage(i);
    if (id == family_.images[i].upgradeId) return OnUpgrade(i);
  }
  if (id == family_.stopId) return OnStop();
  ui::Dialog::OnCommand(id);
}

bool UpgradeDialog::OnInitDialog() {
  for (const UpgradeImageSlot& s : family_.images) {
    if (auto* label = ui::item<QLabel>(this, s.labelId)) label->setBuddy(ui::item(this, s.editId));
  }
  return true;
}

void UpgradeDialog::OnCancel() {
  CloseUnlessRunning(ui::kIdCancel);
}

void UpgradeDialog::CloseUnlessRunning(int result) {
  if (!IsUpgradeRunning()) {
    EndDialog(result);
    return;
  }
  // The device is being written: closing now would leave it half upgraded with nobody
  // watching. The operator stops the upgrade, or closes the window once its result is shown.
  ui::ShowMessageBox(this, QMessageBox::Warning, windowTitle(),
                     QStringLiteral("A firmware upgrade is running. Press Stop to end it, or "
                                    "close this window when the upgrade result has been shown."));
}

void UpgradeDialog::OnChooseImage(size_t slot) {
  const UpgradeImageSlot& s = family_.images[slot];
  const std::optional<QString> path = ui::GetOpenFileName(QString::fromLatin1(s.filter));
  if (!path) return;
  firmwarePaths_[slot] = *path;
  if (!path->isEmpty()) {
    const std::string problem = CheckFirmwareImage(QFile::encodeName(*path).toStdString());
    // A file that cannot be sent leaves its upgrade button disabled and says why.
    ui::item(this, s.upgradeId)->setEnabled(problem.empty());
    if (!problem.empty()) {
      LogLine("Firmware image not usable: %s\n", problem.c_str());
      ui::ShowMessageBox(this, QMessageBox::Warning, windowTitle(),
                         QStringLiteral("This file cannot be used as a firmware image: ") +
                             QString::fromStdString(problem));
    }
  }
  ui::item<QLineEdit>(this, s.editId)->setText(*path);
}

namespace {

// The file name pattern a filter offers first ("*.pkg"), or empty.
QString FirstPattern(const char* filter) {
  const QStringList parts = QString::fromLatin1(filter).split(QLatin1Char('|'));
  return parts.size() > 1 ? parts[1].split(QLatin1Char(';')).front().trimmed() : QString();
}

}  // namespace

bool UpgradeDialog::ConfirmUpgrade(size_t slot) {
  const QFileInfo file(firmwarePaths_[slot]);
  const QString device = QString::fromStdString(FormatIpv4(targetIp));
  QString text = QStringLiteral("Upgrade the firmware of %1 with this file?\n\n%2\n%3 bytes")
                     .arg(targetName_.isEmpty() ? device : targetName_ + " (" + device + ")",
                          file.absoluteFilePath(), QLocale::c().toString(file.size()));
  const QString pattern = FirstPattern(family_.images[slot].filter);
  if (pattern.startsWith(QLatin1String("*.")) &&
      !file.fileName().endsWith(pattern.mid(1), Qt::CaseInsensitive)) {
    text += QStringLiteral("\n\nThe file's name does not end in %1.").arg(pattern.mid(1));
  }
  text += QStringLiteral("\n\nThe device must not be switched off until the upgrade has ended.");
  return ui::ShowMessageBox(this, QMessageBox::Question, windowTitle(), text,
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void UpgradeDialog::OnUpgrade(size_t slot) {
  // One upgrade at a time: a second press while one runs does nothing.
  if (IsUpgradeRunning()) {
    LogLine("Firmware upgrade already running: the press is ignored\n");
    return;
  }
  // The file may have changed since it was chosen: a file that cannot be sent is not offered.
  const std::string problem =
      CheckFirmwareImage(QFile::encodeName(firmwarePaths_[slot]).toStdString());
  if (!problem.empty()) {
    LogLine("Firmware image not read: %s\n", problem.c_str());
    ui::ShowMessageBox(
        this, QMessageBox::Warning, windowTitle(),
        QStringLiteral("The upgrade did not start: ") + QString::fromStdString(problem));
    return;
  }
  if (!ConfirmUpgrade(slot)) {
    LogLine("Firmware upgrade not confirmed: nothing is sent\n");
    return;
  }
  auto run = std::make_shared<UpgradeRun>();
  run->targetIp = targetIp;
  run->imagePath = QFile::encodeName(firmwarePaths_[slot]).toStdString();
  run->firmwareType = family_.images[slot].firmwareType;
  run->rx = family_.rx;
  run->caption = windowTitle();
  run->monitorInterval = monitorInterval_;
  run->watchLimit = watchLimit_;
  if (!workers_.Start([this, run](std::stop_token stop) { UpgradeWorker(stop, run); })) return;
  currentRun_ = run;
  if (family_.stopId != 0) ui::item(this, family_.stopId)->setEnabled(true);
}

void UpgradeDialog::OnStop() {
  if (!currentRun_ || !IsUpgradeRunning() || currentRun_->stop.stop_requested()) return;
  LogLine("Firmware upgrade: stop requested by the operator\n");
  currentRun_->stop.request_stop();
  ui::item(this, family_.stopId)->setEnabled(false);
  SetStatusText(QStringLiteral("Stopping..."));
}

void UpgradeDialog::TransferOver() {
  if (family_.stopId != 0) ui::item(this, family_.stopId)->setEnabled(false);
}

void UpgradeDialog::SetStatusText(const QString& text) {
  ui::item<QLabel>(this, family_.labelId)->setText(text);
  emit statusTextChanged(text);
}

}  // namespace lumetra
