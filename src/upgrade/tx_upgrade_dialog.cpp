/*
 * Builds the description from which UpgradeDialog runs the transmitter's window. Both image rows
 * share one progress bar, status label and Stop button, which suffices because the base ignores an
 * upgrade press while another upgrade is running.
 */
#include "upgrade/tx_upgrade_dialog.h"

#include "upgrade/upgrade_texts.h"

namespace lumetra {
namespace {

using D = CTxUpgradeDialog;

UpgradeFamily TxFamily() {
  using ui::ControlKind;
  UpgradeFamily f;
  ui::DialogTemplate& t = f.dialogTemplate;
  t.title = QStringLiteral("Tx Upgrade");
  t.w = 280;
  t.h = 88;
  t.controls = {
      {D::kIdTxPath, ControlKind::kEdit, QString(), 7, 10, 150, 14},
      {D::kIdChooseTx, ControlKind::kButton, QStringLiteral("..."), 161, 10, 20, 14},
      {D::kIdUpgradeTx, ControlKind::kButton, QStringLiteral("Upgrade Tx FW"), 187, 10, 86, 14,
       ui::kDisabled},
      {D::kIdEncoderPath, ControlKind::kEdit, QString(), 7, 30, 150, 14},
      {D::kIdChooseEncoder, ControlKind::kButton, QStringLiteral("..."), 161, 30, 20, 14},
      {D::kIdUpgradeEncoder, ControlKind::kButton, QStringLiteral("Upgrade Encoder FW"), 187, 30,
       86, 14, ui::kDisabled},
      {D::kIdProgress, ControlKind::kProgress, QString(), 7, 52, 266, 12},
      {D::kIdStatus, ControlKind::kLabel, QString(), 7, 70, 206, 10},
      {D::kIdStop, ControlKind::kButton, QStringLiteral("Stop"), 223, 68, 50, 14, ui::kDisabled},
  };
  // A slot's index here is also the index of its chosen path in the base. Rows may be reordered as
  // long as ids, filter and number stay together: the number is copied into the run as its
  // firmware type.
  f.images = {
      {D::kIdTxPath, D::kIdChooseTx, D::kIdUpgradeTx, kTxFirmwareFilter, 1},
      {D::kIdEncoderPath, D::kIdChooseEncoder, D::kIdUpgradeEncoder, kEncoderFirmwareFilter, 2},
  };
  f.progressId = D::kIdProgress;
  f.labelId = D::kIdStatus;
  f.stopId = D::kIdStop;
  f.maxDots = kTxDialogDots;
  f.rx = false;
  return f;
}

}  // namespace

CTxUpgradeDialog::CTxUpgradeDialog(QWidget* parent) : UpgradeDialog(TxFamily(), parent) {}

}  // namespace lumetra
