// CRxUpgradeDialog: firmware upgrade of a receiver (template 134, "Rx Upgrade").
#pragma once

#include "console/upgrade_dialog.h"

namespace lumetra {

class CRxUpgradeDialog : public UpgradeDialog {
  Q_OBJECT

 public:
  static constexpr int kIdTemplate = 134;
  static constexpr int kIdPath = 1117;
  static constexpr int kIdChoose = 1118;
  static constexpr int kIdUpgrade = 1119;
  static constexpr int kIdProgress = 1120;
  static constexpr int kIdStop = 1130;  // "Stop": ends a running upgrade
  static constexpr int kIdStatus = 1121;
  static constexpr int kIdPathLabel = 1131;

  explicit CRxUpgradeDialog(QWidget* parent = nullptr);
};

}  // namespace lumetra
