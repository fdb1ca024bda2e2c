// CTxUpgradeDialog: firmware upgrade of a transmitter (template 131, "Tx Upgrade"), with a Tx
// firmware image ("*.pkg", firmware type 1) or an encoder firmware image ("*.bin", type 2).
#pragma once

#include "console/upgrade_dialog.h"

namespace lumetra {

class CTxUpgradeDialog : public UpgradeDialog {
  Q_OBJECT

 public:
  static constexpr int kIdTemplate = 131;
  static constexpr int kIdTxPath = 1098;
  static constexpr int kIdEncoderPath = 1099;
  static constexpr int kIdChooseEncoder = 1100;
  static constexpr int kIdChooseTx = 1101;
  static constexpr int kIdUpgradeTx = 1103;
  static constexpr int kIdUpgradeEncoder = 1104;
  static constexpr int kIdProgress = 1110;
  static constexpr int kIdStop = 1130;  // "Stop": ends a running upgrade
  static constexpr int kIdStatus = 1122;
  static constexpr int kIdTxPathLabel = 1131;
  static constexpr int kIdEncoderPathLabel = 1132;

  explicit CTxUpgradeDialog(QWidget* parent = nullptr);
};

}  // namespace lumetra
