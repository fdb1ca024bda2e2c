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
  t.w = 334;
  t.h = 88;
  // The path fields show the files chosen with "..." (typing a path there would send nothing).
  t.controls = {
      {TxDlg::kIdTxPathLabel, ControlKind::kLabel, QStringLiteral("Tx FW file:"), 7, 12, 64, 10},
      {TxDlg::kIdTxPath, ControlKind::kEdit, QString(), 73, 10, 140, 14, ui::kReadOnly},
      {TxDlg::kIdChooseTx, ControlKind::kButton, QStringLiteral("..."), 217, 10, 20, 14},
      {TxDlg::kIdUpgradeTx, ControlKind::kButton, QStringLiteral("Upgrade Tx FW"), 241, 10, 86, 14,
       ui::kDisabled},
      {TxDlg::kIdEncoderPathLabel, ControlKind::kLabel, QStringLiteral("Encoder FW file:"), 7, 32,
       64, 10},
      {TxDlg::kIdEncoderPath, ControlKind::kEdit, QString(), 73, 30, 140, 14, ui::kReadOnly},
      {TxDlg::kIdChooseEncoder, ControlKind::kButton, QStringLiteral("..."), 217, 30, 20, 14},
      {TxDlg::kIdUpgradeEncoder, ControlKind::kButton, QStringLiteral("Upgrade Encoder FW"), 241,
       30, 86, 14, ui::kDisabled},
      {TxDlg::kIdProgress, ControlKind::kProgress, QString(), 7, 52, 320, 12},
      {TxDlg::kIdStatus, ControlKind::kLabel, QString(), 7, 70, 260, 10},
      {TxDlg::kIdStop, ControlKind::kButton, QStringLiteral("Stop"), 277, 68, 50, 14,
       ui::kDisabled},
  };
  f.images = {
      {TxDlg::kIdTxPath, TxDlg::kIdChooseTx, TxDlg::kIdUpgradeTx, kTxFirmwareFilter, 1,
       TxDlg::kIdTxPathLabel},
      {TxDlg::kIdEncoderPath, TxDlg::kIdChooseEncoder, TxDlg::kIdUpgradeEncoder,
       kEncoderFirmwareFilter, 2, TxDlg::kIdEncoderPathLabel},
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
