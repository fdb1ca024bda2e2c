#include "console/tx_upgrade_dialog.h"

#include "upgrade/upgrade_texts.h"

namespace lumetra {
namespace {

using TxDlg = CTxUpgradeDialog;

UpgradeFamily TxFamily() {
  using ui::ControlKind;
  UpgradeFamily f;
  ui::DialogTemplate& t = f.dialogTemplate;
  t.title = QStringLiteral("Tx Upgrade");
  t.w = 280;
  t.h = 88;
  t.controls = {
      {TxDlg::kIdTxPath, ControlKind::kEdit, QString(), 7, 10, 150, 14},
      {TxDlg::kIdChooseTx, ControlKind::kButton, QStringLiteral("..."), 161, 10, 20, 14},
      {TxDlg::kIdUpgradeTx, ControlKind::kButton, QStringLiteral("Upgrade Tx FW"), 187, 10, 86, 14,
       ui::kDisabled},
      {TxDlg::kIdEncoderPath, ControlKind::kEdit, QString(), 7, 30, 150, 14},
      {TxDlg::kIdChooseEncoder, ControlKind::kButton, QStringLiteral("..."), 161, 30, 20, 14},
      {TxDlg::kIdUpgradeEncoder, ControlKind::kButton, QStringLiteral("Upgrade Encoder FW"), 187, 30,
       86, 14, ui::kDisabled},
      {TxDlg::kIdProgress, ControlKind::kProgress, QString(), 7, 52, 266, 12},
      {TxDlg::kIdStatus, ControlKind::kLabel, QString(), 7, 70, 206, 10},
      {TxDlg::kIdStop, ControlKind::kButton, QStringLiteral("Stop"), 223, 68, 50, 14, ui::kDisabled},
  };
  f.images = {
      {TxDlg::kIdTxPath, TxDlg::kIdChooseTx, TxDlg::kIdUpgradeTx, kTxFirmwareFilter, 1},
      {TxDlg::kIdEncoderPath, TxDlg::kIdChooseEncoder, TxDlg::kIdUpgradeEncoder, kEncoderFirmwareFilter, 2},
  };
  f.progressId = TxDlg::kIdProgress;
  f.labelId = TxDlg::kIdStatus;
  f.stopId = TxDlg::kIdStop;
  f.maxDots = kTxDialogDots;
  f.rx = false;
  return f;
}

}  // namespace

CTxUpgradeDialog::CTxUpgradeDialog(QWidget* parent) : UpgradeDialog(TxFamily(), parent) {}

}  // namespace lumetra
