// The upgrade dialog on the UI thread: file choices, upgrade buttons, closing.
#include "upgrade/upgrade_dialog.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include "link/log.h"
#include "ui/controls.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "upgrade/firmware_image.h"
#include "upgrade/upgrade_run.h"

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
  ui::Dialog::OnCommand(id);
}

void UpgradeDialog::OnOK() {
  CloseUnlessRunning(ui::kIdOk);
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
  // watching. The operator closes the window once the result has been shown.
  ui::ShowMessageBox(this, QMessageBox::Warning, windowTitle(),
                     QStringLiteral("A firmware upgrade is running. Close this window when the "
                                    "upgrade result has been shown."));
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

void UpgradeDialog::OnUpgrade(size_t slot) {
  // One upgrade at a time: a second press while one runs does nothing.
  if (IsUpgradeRunning()) {
    LogLine("Firmware upgrade already running: the press is ignored\n");
    return;
  }
  auto run = std::make_shared<UpgradeRun>();
  run->targetIp = targetIp;
  run->imagePath = QFile::encodeName(firmwarePaths_[slot]).toStdString();
  run->firmwareType = family_.images[slot].firmwareType;
  run->rx = family_.rx;
  run->caption = windowTitle();
  run->monitorInterval = monitorInterval_;
  workers_.Start([this, run](std::stop_token stop) { UpgradeWorker(stop, run); });
}

void UpgradeDialog::SetStatusText(const QString& text) {
  ui::item<QLabel>(this, family_.labelId)->setText(text);
  emit statusTextChanged(text);
}

}  // namespace lumetra
