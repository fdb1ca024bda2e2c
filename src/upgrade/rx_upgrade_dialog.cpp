/*
 * Describes the receiver's upgrade window as data: one UpgradeFamily holding the control template,
 * a single image slot and the ids the base works with. UpgradeDialog does the choosing, starting
 * and stopping from that description.
 */
#include "upgrade/rx_upgrade_dialog.h"

#include "upgrade/upgrade_texts.h"

namespace lumetra {
namespace {

using D = CRxUpgradeDialog;

UpgradeFamily RxFamily() {
  using ui::ControlKind;
  UpgradeFamily f;
  ui::DialogTemplate& t = f.dialogTemplate;
  t.title = QStringLiteral("Rx Upgrade");
  t.w = 280;
  t.h = 68;
  // The upgrade and Stop buttons start disabled: the base enables the first when a chosen file
  // passes its check, the second when a worker has started.
  t.controls = {
      {D::kIdPath, ControlKind::kEdit, QString(), 7, 10, 150, 14},
      {D::kIdChoose, ControlKind::kButton, QStringLiteral("..."), 161, 10, 20, 14},
      {D::kIdUpgrade, ControlKind::kButton, QStringLiteral("Upgrade Rx FW"), 187, 10, 86, 14,
       ui::kDisabled},
      {D::kIdProgress, ControlKind::kProgress, QString(), 7, 32, 266, 12},
      {D::kIdStatus, ControlKind::kLabel, QString(), 7, 50, 206, 10},
      {D::kIdStop, ControlKind::kButton, QStringLiteral("Stop"), 223, 48, 50, 14, ui::kDisabled},
  };
  // Receivers take the transmitter's file filter too.
  f.images = {{D::kIdPath, D::kIdChoose, D::kIdUpgrade, kTxFirmwareFilter, 0}};
  f.progressId = D::kIdProgress;
  f.labelId = D::kIdStatus;
  f.stopId = D::kIdStop;
  f.maxDots = kRxDialogDots;
  f.rx = true;
  return f;
}

}  // namespace

CRxUpgradeDialog::CRxUpgradeDialog(QWidget* parent) : UpgradeDialog(RxFamily(), parent) {}

}  // namespace lumetra
