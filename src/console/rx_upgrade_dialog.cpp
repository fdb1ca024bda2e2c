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
  t.w = 334;
  t.h = 68;
  // The path field shows the file chosen with "..." (typing a path there would send nothing).
  t.controls = {
      {RxDlg::kIdPathLabel, ControlKind::kLabel, QStringLiteral("Rx FW file:"), 7, 12, 64, 10},
      {RxDlg::kIdPath, ControlKind::kEdit, QString(), 73, 10, 140, 14, ui::kReadOnly},
      {RxDlg::kIdChoose, ControlKind::kButton, QStringLiteral("..."), 217, 10, 20, 14},
      {RxDlg::kIdUpgrade, ControlKind::kButton, QStringLiteral("Upgrade Rx FW"), 241, 10, 86, 14,
       ui::kDisabled},
      {RxDlg::kIdProgress, ControlKind::kProgress, QString(), 7, 32, 320, 12},
      {RxDlg::kIdStatus, ControlKind::kLabel, QString(), 7, 50, 260, 10},
      {RxDlg::kIdStop, ControlKind::kButton, QStringLiteral("Stop"), 277, 48, 50, 14,
       ui::kDisabled},
  };
  // Receivers take the transmitter's file filter too.
  f.images = {{RxDlg::kIdPath, RxDlg::kIdChoose, RxDlg::kIdUpgrade, kTxFirmwareFilter, 0,
               RxDlg::kIdPathLabel}};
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
