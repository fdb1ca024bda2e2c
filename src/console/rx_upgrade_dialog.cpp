#include "console/rx_upgrade_dialog.h"

#include "upgrade/upgrade_texts.h"

namespace lumetra {
namespace {

using RxDlg = CRxUpgradeDialog;

UpgradeFamily RxFamily() {
  using ui::ControlKind;
  UpgradeFamily f;
  ui::DialogTemplate& t = f.dialogTemplate;
  t.title = QStringLiteral("Rx Upgrade");
  t.w = 280;
  t.h = 68;
  t.controls = {
      {RxDlg::kIdPath, ControlKind::kEdit, QString(), 7, 10, 150, 14},
      {RxDlg::kIdChoose, ControlKind::kButton, QStringLiteral("..."), 161, 10, 20, 14},
      {RxDlg::kIdUpgrade, ControlKind::kButton, QStringLiteral("Upgrade Rx FW"), 187, 10, 86, 14,
       ui::kDisabled},
      {RxDlg::kIdProgress, ControlKind::kProgress, QString(), 7, 32, 266, 12},
      {RxDlg::kIdStatus, ControlKind::kLabel, QString(), 7, 50, 206, 10},
      {RxDlg::kIdStop, ControlKind::kButton, QStringLiteral("Stop"), 223, 48, 50, 14, ui::kDisabled},
  };
  // Receivers take the transmitter's file filter too.
  f.images = {{RxDlg::kIdPath, RxDlg::kIdChoose, RxDlg::kIdUpgrade, kTxFirmwareFilter, 0}};
  f.progressId = RxDlg::kIdProgress;
  f.labelId = RxDlg::kIdStatus;
  f.stopId = RxDlg::kIdStop;
  f.maxDots = kRxDialogDots;
  f.rx = true;
  return f;
}

}  // namespace

CRxUpgradeDialog::CRxUpgradeDialog(QWidget* parent) : UpgradeDialog(RxFamily(), parent) {}

}  // namespace lumetra
